/*
 * Builds the parameter-to-name bindings of table controllers and hands them out by index.
 */
#include "effectctl/KECXParamBinding.h"

#include "core/Messages.h"
#include "core/Paths.h"

#include <string>

const KECXParamBinding* KECXControllerTable::getBinding(int i) const
{
    // Out-of-range indices give null, including any index asked for before bindKeys has run.
    if (i < 0 || i >= m_nbBinding)
        return nullptr;
    return &m_pBinding[i];
}

void KECXControllerTable::bindKeys(const char* const* names, int nbName, const char* caption)
{
    const int nb = getNbParam();
    // With no parameters, any earlier bindings are kept unchanged.
    if (nb == 0)
        return;
    m_nbBinding = nb;
    m_pBinding = std::make_unique<KECXParamBinding[]>(static_cast<size_t>(nb));
    for (int i = 0; i < nb; ++i) {
        KECXParamBinding& binding = m_pBinding[i];
        binding.m_pValue = paramValue(i);
        const char* key = getParam(i)->m_key.getName();
        // A null key name is compared as empty text.
        const std::string keyText = key ? key : "";
        int kind = -1;
        for (int k = 0; k < nbName && kind < 0; ++k)
            if (Paths::equalNoCase(keyText, names[k]))
                kind = k;
        if (kind < 0) {
            showWarning(caption, "can t find param type: " + keyText);
            // Falling back to 0 keeps m_kind inside the name table; for example, an unknown key in
            // the mix controller still drives Opacity.
            kind = 0;
        }
        binding.m_kind = static_cast<uint8_t>(kind);
    }
}

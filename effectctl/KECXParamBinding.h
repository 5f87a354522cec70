// The binding of a parameter to one value of a descriptor, by a fixed table of
// key names, shared by the colour, mix and special-effect controllers.
#pragma once

#include "effectctl/KECXController.h"

#include <cstdint>
#include <memory>

class KECXParamBinding {
public:
    float* m_pValue = nullptr;  // the parameter's last evaluated value
    uint8_t m_kind = 0;         // index of its key in the class's name table
};

// A controller whose parameters each drive one named value of its target.
class KECXControllerTable : public KECXController {
public:
    int getNbBinding() const { return m_nbBinding; }
    const KECXParamBinding* getBinding(int i) const;

protected:
    // One binding per parameter; a key found in no name (letter case
    // ignored) warns with the caption and drives the table's first name.
    void bindKeys(const char* const* names, int nbName, const char* caption);

    // The update all three kinds share: nothing without a target or without
    // parameters; otherwise the expressions are evaluated and each bound
    // value goes to write(kind, value), in order. The parameter count, or 0.
    template <class Write>
    int updateBindings(const void* target, Write write)
    {
        if (!target || getNbParam() == 0)
            return 0;
        evaluate();
        for (int i = 0; i < m_nbBinding; ++i) {
            if (m_pBinding[i].m_pValue)
                write(m_pBinding[i].m_kind, *m_pBinding[i].m_pValue);
        }
        return getNbParam();
    }

    // Copies the class's table of names into the caller's array.
    static void copyNames(const char* const* names, int nbName, StringC* out)
    {
        for (int i = 0; out && i < nbName; ++i)
            out[i] = names[i];
    }

    int m_nbBinding = 0;
    std::unique_ptr<KECXParamBinding[]> m_pBinding;
};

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

    int m_nbBinding = 0;
    std::unique_ptr<KECXParamBinding[]> m_pBinding;
};

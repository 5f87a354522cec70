// The binder of one scene-controller parameter: the key's words name a scene
// object and one of its values; the object is looked up once, when the
// controller prepares, and every frame the chosen setter writes the freshly
// evaluated value into it, combined with the value already there.
#pragma once

#include "core/Quaternion.h"
#include "core/StringC.h"

#include <cstddef>
#include <cstdint>

class KECXParamRecord;
class S3DScene;

class KECXControllerK3XParam {
public:
    using Setter = void (KECXControllerK3XParam::*)();

    KECXControllerK3XParam() = default;
    virtual ~KECXControllerK3XParam() = default;
    KECXControllerK3XParam(const KECXControllerK3XParam&) = delete;
    KECXControllerK3XParam& operator=(const KECXControllerK3XParam&) = delete;

    // Looks the key's target up in the scene and chooses the setter its
    // parameter word names; a missing target or an unknown word warns and
    // leaves the binder idle. Nothing happens without a record or a scene.
    virtual void bind(const KECXParamRecord* record, S3DScene* scene, const float* value) = 0;
    // Calls the setter, when there is one and a value to give it.
    virtual void update()
    {
        if (m_pValue && m_setter)
            (this->*m_setter)();
    }

    bool hasSetter() const { return m_setter != nullptr; }
    void* getTarget() const { return m_pTarget; }
    const StringC& getClassName() const { return m_className; }

    // c + v for mode 1, c - v for mode 2, v for every other mode.
    static float combine(int mode, float current, float value);
    // fmod(t, frames), the remainder keeping the sign of t; a scene without
    // frames, or a time that is no number, gives 0 rather than a NaN.
    static float loopTime(float t, float frames);
    // The rotation with one Euler angle (0 x, 1 y, 2 z) replaced by
    // combine(angle, v): getEuler, then setEuler of the three angles. The two
    // conversions are not inverse to each other, and shows were authored
    // with the pair as it is.
    static Quaternion rotate(const Quaternion& rotation, int axis, int mode, float value);
    // The index word of a MTL or MODIFIERGIZMO key as "%d" reads it: optional
    // blanks and sign, then digits; 0 when no digit comes first. A number
    // beyond the int range is clamped to it.
    static int readIndex(const StringC& word);

protected:
    // Steps common to every binder: stores the record, the scene and the
    // value, and forgets any earlier target and setter. False when there is
    // no record or scene.
    bool begin(const KECXParamRecord* record, S3DScene* scene, const float* value);
    // Word n of the key (blank, comma, tab and newline separate words); a
    // null string when the key has fewer words, which names nothing and
    // matches no parameter.
    StringC keyWord(int n) const;
    void warning(const char* text) const;
    // "Can't find param: " + word.
    void unknownParameter(const StringC& word) const;

    template <class Binder>
    struct SetterEntry {
        const char* word;
        void (Binder::*setter)();
    };
    // The setter of the entry whose word equals word exactly; a warning and
    // no setter when none does.
    template <class Binder, size_t N>
    void chooseSetter(const StringC& word, const SetterEntry<Binder> (&table)[N])
    {
        m_setter = nullptr;
        for (const SetterEntry<Binder>& entry : table) {
            if (sameWord(word, entry.word)) {
                m_setter = static_cast<Setter>(entry.setter);
                return;
            }
        }
        unknownParameter(word);
    }
    static bool sameWord(const StringC& word, const char* text);

    // The parameter's value combined with current by the record's mode,
    // which is read again at every update.
    float combined(float current) const;
    int mode() const;
    float value() const { return *m_pValue; }
    // combined(scene time) looped over the scene's frames.
    float animTime() const;

    const KECXParamRecord* m_pParam = nullptr;
    const float* m_pValue = nullptr;
    S3DScene* m_pScene = nullptr;
    StringC m_className{"NULL"};
    Setter m_setter = nullptr;
    void* m_pTarget = nullptr;
};

// What every scene-controller binder shares: the key's words, the combine
// modes, the looped animation time and the Euler round trip of rotations.
#include "effectctl/KECXControllerK3XParam.h"

#include "core/Messages.h"
#include "core/Point3D.h"
#include "effectctl/KECXController.h"
#include "scene3d/S3DScene.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

// Example: current 10 and value 3 give 13 in mode 1 and 7 in mode 2. Mode 0, or any other number
// such as 5, gives 3 and drops the current value.
float KECXControllerK3XParam::combine(int mode, float current, float value)
{
    if (mode == 1)
        return current + value;
    if (mode == 2)
        return current - value;
    return value;
}

float KECXControllerK3XParam::loopTime(float t, float frames)
{
    // fmod by 0 (a scene that stores no frame count) and of an infinite
    // time are NaN, which no track may be asked for.
    const float looped = std::fmod(t, frames);
    // Example with 100 frames: t 130 gives 30, and t -30 stays -30. A caller can therefore receive
    // a negative time.
    return std::isfinite(looped) ? looped : 0.0f;
}

Quaternion KECXControllerK3XParam::rotate(const Quaternion& rotation, int axis, int mode, float value)
{
    Point3D angles;
    // Only the one angle named by axis is combined. The other two still pass through getEuler and
    // setEuler, so they take part in the round trip.
    rotation.getEuler(angles);
    if (axis == 0)
        angles.x = combine(mode, angles.x, value);
    else if (axis == 1)
        angles.y = combine(mode, angles.y, value);
    else
        angles.z = combine(mode, angles.z, value);
    Quaternion result;
    result.setEuler(angles.x, angles.y, angles.z);
    return result;
}

int KECXControllerK3XParam::readIndex(const StringC& word)
{
    const char* p = word.getName();
    // A null name reads as 0, the same as a word with no digits, so an index word that is missing
    // selects index 0.
    if (!p)
        return 0;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulated in 64 bits and clamped, so a long run of digits cannot
    // overflow.
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // The clamp is INT_MAX + 1 rather than INT_MAX, so that a negative sign can reach INT_MIN.
        // For example, "-99999999999" stops at 2147483648 and negates to INT_MIN, while
        // "99999999999" is brought down to INT_MAX below.
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    return static_cast<int>(n);
}

bool KECXControllerK3XParam::sameWord(const StringC& word, const char* text)
{
    // A null on either side is never a match, so a key with too few words selects no setter.
    return word.getName() && text && std::strcmp(word.getName(), text) == 0;
}

bool KECXControllerK3XParam::begin(const KECXParamRecord* record, S3DScene* scene, const float* value)
{
    if (!record || !scene)
        return false;
    m_pParam = record;
    m_pScene = scene;
    m_pValue = value;
    // Clearing the setter and the target means a rebind whose lookup then fails leaves the binder
    // idle. Without this it would still write into the object found by an earlier bind.
    m_setter = nullptr;
    m_pTarget = nullptr;
    return true;
}

StringC KECXControllerK3XParam::keyWord(int n) const
{
    // This dereferences m_pParam without a check; it is only reached after begin has accepted a
    // non-null record.
    return m_pParam->m_key.getToken(n);
}

void KECXControllerK3XParam::warning(const char* text) const
{
    showWarning(m_className.getName() ? m_className.getName() : "NULL", text);
}

void KECXControllerK3XParam::unknownParameter(const StringC& word) const
{
    warning((std::string("Can't find param: ") + (word.getName() ? word.getName() : "NULL")).c_str());
}

int KECXControllerK3XParam::mode() const
{
    // With no record, mode 0 applies, so combine returns the bare value.
    return m_pParam ? m_pParam->m_combineMode : 0;
}

float KECXControllerK3XParam::combined(float current) const
{
    return combine(mode(), current, *m_pValue);
}

float KECXControllerK3XParam::animTime() const
{
    // Example: scene time 40, mode 1, value 70, 100 frames gives fmod(110, 100) = 10.
    return loopTime(combined(m_pScene->getTime()), static_cast<float>(m_pScene->getNbFrames()));
}

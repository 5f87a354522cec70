// The binders of the deformers: the gizmo of any gizmo deformer, and the
// parameters of taper, spherify, stretch, wave, twist, skew, noise, melt and
// bend. They write the floats the modifier's own tracks also write; the
// scene updates first and the controller after it, so these values are the
// ones the frame is drawn with.
#pragma once

#include "effectctl/KECXControllerK3XParam.h"

class S3DModifier;
class Point3D;

// What the deformer binders share: the lookup of the object's modifier of
// one type, and setters that write one float or one point of it.
class KECXControllerK3XParamModifier : public KECXControllerK3XParam {
protected:
    // findModifier(name, type) on the key's name (word 1); a missing one
    // warns "Can't find <what> from object: " + name. The parameter word
    // (word 2) then chooses the field.
    void bindModifier(const KECXParamRecord* record, S3DScene* scene, const float* value, int type, const char* what);
    // The field the parameter word names in the modifier found, null for an
    // unknown word.
    virtual float* findField(const StringC& word) = 0;
    // For the noise's STRENGTH: the point whose three components it sets.
    virtual Point3D* findPoint(const StringC& word)
    {
        (void)word;
        return nullptr;
    }
    S3DModifier* modifier() const { return static_cast<S3DModifier*>(m_pTarget); }

    // field := combine(field, v).
    void setField();
    // All three components := v; the combine mode is not used.
    void setPoint();

    float* m_pField = nullptr;
    Point3D* m_pPoint = nullptr;
};

// MODIFIERGIZMO name index MAINANIM, POSX/Y/Z, SCALE, SCALEX/Y/Z, ROTX/Y/Z:
// the gizmo's values, written directly.
class KECXControllerK3XParamModifierGizmo : public KECXControllerK3XParam {
public:
    KECXControllerK3XParamModifierGizmo();
    void bind(const KECXParamRecord* record, S3DScene* scene, const float* value) override;

private:
    void setMainAnim();
    void setPosX();
    void setPosY();
    void setPosZ();
    void setScale();
    void setScaleX();
    void setScaleY();
    void setScaleZ();
    void setRotX();
    void setRotY();
    void setRotZ();
    void setPosition(int axis);
    void setScaleComponent(int axis);
    void setRotation(int axis);
};

#define KECX_MODIFIER_BINDER(Class)                                                               \
    class Class : public KECXControllerK3XParamModifier {                                         \
    public:                                                                                       \
        Class();                                                                                  \
        void bind(const KECXParamRecord* record, S3DScene* scene, const float* value) override;   \
                                                                                                  \
    protected:                                                                                    \
        float* findField(const StringC& word) override;                                           \
    }

// AMOUNT, CURVE.
KECX_MODIFIER_BINDER(KECXControllerK3XParamModifierTape);
// PERCENT.
KECX_MODIFIER_BINDER(KECXControllerK3XParamModifierSphery);
// STRETCH, AMPLIFY.
KECX_MODIFIER_BINDER(KECXControllerK3XParamModifierStretch);
// AMP1, AMP2, WAVELEN, PHASE, DECAY.
KECX_MODIFIER_BINDER(KECXControllerK3XParamModifierWave);
// ANGLE, BIAS.
KECX_MODIFIER_BINDER(KECXControllerK3XParamModifierTwist);
// AMOUNT, DIRECTION.
KECX_MODIFIER_BINDER(KECXControllerK3XParamModifierSkew);
// AMOUNT, SPREAD, SOLIDITY.
KECX_MODIFIER_BINDER(KECXControllerK3XParamModifierMelt);
// ANGLE, DIRECTION.
KECX_MODIFIER_BINDER(KECXControllerK3XParamModifierBend);

#undef KECX_MODIFIER_BINDER

// SCALE, PHASE, STRENGTH (all three := v), STRENGTHX/Y/Z.
class KECXControllerK3XParamModifierNoise : public KECXControllerK3XParamModifier {
public:
    KECXControllerK3XParamModifierNoise();
    void bind(const KECXParamRecord* record, S3DScene* scene, const float* value) override;

protected:
    float* findField(const StringC& word) override;
    Point3D* findPoint(const StringC& word) override;
};

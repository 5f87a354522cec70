// The binders of the scene itself and of its objects: nodes, tri-objects,
// shapes, cameras, lights, sub-materials and world-space modifier elements.
#pragma once

#include "effectctl/KECXControllerK3XParam.h"

#include <cstdint>

struct S3DElement;
class S3DCamera;
class S3DLight;
class S3DShape;
class S3DSubMaterial;
class S3DTriObject;
class S3DWSModifier;

// SCENE MAINANIM, SCENE CAMERA.
class KECXControllerK3XParamScene : public KECXControllerK3XParam {
public:
    KECXControllerK3XParamScene();
    void bind(const KECXParamRecord* record, S3DScene* scene, const float* value) override;

private:
    void setMainAnim();
    void setCamera();
};

// NODE name MAINANIM, POSX/Y/Z, SCALE, SCALEX/Y/Z, ROTX/Y/Z: the node
// transform of any element the scene finds by name.
class KECXControllerK3XParamNode : public KECXControllerK3XParam {
public:
    KECXControllerK3XParamNode();
    void bind(const KECXParamRecord* record, S3DScene* scene, const float* value) override;

private:
    S3DElement* element() const { return static_cast<S3DElement*>(m_pTarget); }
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

// TRIOBJECT name MAINANIM, MODIFIERANIM.
class KECXControllerK3XParamTriObject : public KECXControllerK3XParam {
public:
    KECXControllerK3XParamTriObject();
    void bind(const KECXParamRecord* record, S3DScene* scene, const float* value) override;

private:
    S3DTriObject* object() const { return static_cast<S3DTriObject*>(m_pTarget); }
    void setMainAnim();
    void setModifierAnim();
};

// SHAPE name MAINANIM, SPEANIM, MODIFIERANIM.
class KECXControllerK3XParamShape : public KECXControllerK3XParam {
public:
    KECXControllerK3XParamShape();
    void bind(const KECXParamRecord* record, S3DScene* scene, const float* value) override;

private:
    S3DShape* shape() const { return static_cast<S3DShape*>(m_pTarget); }
    void setMainAnim();
    void setSpeAnim();
    void setModifierAnim();
};

// CAMERA name MAINANIM, FOV, ROLL.
class KECXControllerK3XParamCamera : public KECXControllerK3XParam {
public:
    KECXControllerK3XParamCamera();
    void bind(const KECXParamRecord* record, S3DScene* scene, const float* value) override;

private:
    S3DCamera* camera() const { return static_cast<S3DCamera*>(m_pTarget); }
    void setMainAnim();
    void setFov();
    void setRoll();
};

// LIGHT name MAINANIM, INTENSITY, NEARATT, FARATT, HOTSPOT, FALLOFF.
class KECXControllerK3XParamLight : public KECXControllerK3XParam {
public:
    KECXControllerK3XParamLight();
    void bind(const KECXParamRecord* record, S3DScene* scene, const float* value) override;

protected:
    S3DLight* light() const { return static_cast<S3DLight*>(m_pTarget); }
    // The setter of a parameter word, for a light already found.
    void chooseParameter(const StringC& word);

private:
    void setMainAnim();
    void setIntensity();
    void setNearAtt();
    void setFarAtt();
    void setHotspot();
    void setFalloff();
};

// MTL name index MAINANIM, POLYOPACITY, POLYPALETTESPEPARAM, LINEOPACITY.
class KECXControllerK3XParamMaterial : public KECXControllerK3XParam {
public:
    KECXControllerK3XParamMaterial();
    void bind(const KECXParamRecord* record, S3DScene* scene, const float* value) override;

    // The line colour saved at bind for LINEOPACITY.
    uint32_t getLineColor() const { return m_lineColor; }
    // ((b R) >> 8) 65536 + ((b G) >> 8) 256 + ((b B) >> 8) with b the
    // opacity times 255 truncated, in 32-bit integers: an opacity outside
    // 0..1 carries into the neighbouring channel, as the shows were made.
    static uint32_t lineColor(uint32_t color, float opacity);

protected:
    S3DSubMaterial* subMaterial() const { return static_cast<S3DSubMaterial*>(m_pTarget); }
    // The setter of a parameter word, for a sub-material already found.
    void chooseParameter(const StringC& word);

private:
    void setMainAnim();
    void setPolyOpacity();
    void setPolyPaletteSpeParam();
    void setLineOpacity();

    uint32_t m_lineColor = 0;
};

// WSMODIFIER name MAINANIM, MODIFIERANIM.
class KECXControllerK3XParamWSModifier : public KECXControllerK3XParam {
public:
    KECXControllerK3XParamWSModifier();
    void bind(const KECXParamRecord* record, S3DScene* scene, const float* value) override;

private:
    S3DWSModifier* element() const { return static_cast<S3DWSModifier*>(m_pTarget); }
    void setMainAnim();
    void setModifierAnim();
};

// The scene controller: drives values inside one 3D scene (animation times,
// node transforms, camera, light and material settings, deformer
// parameters) through one binder per parameter, made when it prepares.
#pragma once

#include "effectctl/KECXController.h"

#include <memory>

class KECXControllerK3XParamManager;
class S3DScene;

class KECXControllerK3X : public KECXController {
public:
    enum { NB_PARAM_NAME = 69 };

    KECXControllerK3X();
    ~KECXControllerK3X() override;

    // Nothing without a scene or without binders; otherwise evaluates and
    // runs every binder in parameter order. The binder count, or 0.
    int update() override;
    // The 69 key patterns, with NAME and IDX where a real key has the
    // object's name and index.
    void getParamNames(StringC* out) const override;
    int getNbParamNames() const override { return NB_PARAM_NAME; }
    // One binder per parameter, bound to the scene. A second prepare frees
    // the first one's binders and binds afresh.
    void prepare() override;
    // The scene of the 3D render descriptor that accepted this controller.
    void setTarget(void* target) override;

    S3DScene* getScene() const { return m_pScene; }
    int getNbParamManager() const { return m_nbParamManager; }
    // Null out of range.
    KECXControllerK3XParamManager* getParamManager(int i) const;

private:
    S3DScene* m_pScene = nullptr;
    std::unique_ptr<KECXControllerK3XParamManager[]> m_pParamManager;
    int m_nbParamManager = 0;
};

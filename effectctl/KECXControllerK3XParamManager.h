// The holder of one scene-controller binder, made from the first word of the
// parameter's key.
#pragma once

#include "effectctl/KECXControllerK3XParam.h"

class KECXParamRecord;
class S3DScene;

class KECXControllerK3XParamManager {
public:
    KECXControllerK3XParamManager() = default;
    ~KECXControllerK3XParamManager();
    KECXControllerK3XParamManager(const KECXControllerK3XParamManager&) = delete;
    KECXControllerK3XParamManager& operator=(const KECXControllerK3XParamManager&) = delete;

    // createParam, then the new binder's bind.
    void init(const KECXParamRecord* record, S3DScene* scene, const float* value);
    // Replaces the held binder with the one whose first word is word 0 of
    // the key, exactly; another word warns "create param not found: " and
    // leaves the holder empty. Nothing happens without a record.
    void createParam(const KECXParamRecord* record);
    void update()
    {
        if (m_pParam)
            m_pParam->update();
    }

    KECXControllerK3XParam* getParam() const { return m_pParam; }

private:
    KECXControllerK3XParam* m_pParam = nullptr;
};

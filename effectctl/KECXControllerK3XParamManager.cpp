// Which binder class a key's first word makes.
#include "effectctl/KECXControllerK3XParamManager.h"

#include "core/Messages.h"
#include "effectctl/KECXController.h"
#include "effectctl/KECXControllerK3XParamModifiers.h"
#include "effectctl/KECXControllerK3XParamObjects.h"

#include <cstring>
#include <string>

namespace {

template <class Binder>
KECXControllerK3XParam* make()
{
    // Each factory allocates with new. The holder owns the result and deletes it in its destructor
    // or in the next createParam.
    return new Binder;
}

struct BinderKind {
    const char* word;
    KECXControllerK3XParam* (*create)();
};

// The first word of a key is matched against these entries with strcmp, so the match is exact and
// case-sensitive. No two entries share a word, so their order does not change which binder is
// made.
const BinderKind BINDER_KINDS[] = {
    {"SCENE", &make<KECXControllerK3XParamScene>},
    {"NODE", &make<KECXControllerK3XParamNode>},
    {"TRIOBJECT", &make<KECXControllerK3XParamTriObject>},
    {"SHAPE", &make<KECXControllerK3XParamShape>},
    {"CAMERA", &make<KECXControllerK3XParamCamera>},
    {"LIGHT", &make<KECXControllerK3XParamLight>},
    {"MTL", &make<KECXControllerK3XParamMaterial>},
    {"WSMODIFIER", &make<KECXControllerK3XParamWSModifier>},
    {"MODIFIERGIZMO", &make<KECXControllerK3XParamModifierGizmo>},
    {"MODIFIERTAPE", &make<KECXControllerK3XParamModifierTape>},
    {"MODIFIERSPHERY", &make<KECXControllerK3XParamModifierSphery>},
    {"MODIFIERSTRETCH", &make<KECXControllerK3XParamModifierStretch>},
    {"MODIFIERWAVE", &make<KECXControllerK3XParamModifierWave>},
    {"MODIFIERTWIST", &make<KECXControllerK3XParamModifierTwist>},
    {"MODIFIERSKEW", &make<KECXControllerK3XParamModifierSkew>},
    {"MODIFIERNOISE", &make<KECXControllerK3XParamModifierNoise>},
    {"MODIFIERMELT", &make<KECXControllerK3XParamModifierMelt>},
    {"MODIFIERBEND", &make<KECXControllerK3XParamModifierBend>},
};

}  // namespace

KECXControllerK3XParamManager::~KECXControllerK3XParamManager()
{
    // The holder is the binder's only owner: copying is deleted, and getParam only lends the
    // pointer.
    delete m_pParam;
}

void KECXControllerK3XParamManager::init(const KECXParamRecord* record, S3DScene* scene, const float* value)
{
    createParam(record);
    // When the first word matches no entry, createParam has already deleted the old binder and
    // left the holder null, so nothing is bound. When the record is null, createParam keeps the
    // earlier binder, and its bind is handed the null record.
    if (m_pParam)
        m_pParam->bind(record, scene, value);
}

void KECXControllerK3XParamManager::createParam(const KECXParamRecord* record)
{
    if (!record)
        return;
    // The old binder is freed before the lookup. An unknown word then leaves the holder empty
    // instead of holding a binder made for another key.
    delete m_pParam;
    m_pParam = nullptr;
    // An empty key gives a null word. It matches no entry and the warning reads "create param not
    // found: NULL".
    const StringC word = record->m_key.getToken(0);
    const char* text = word.getName();
    for (const BinderKind& kind : BINDER_KINDS) {
        if (text && std::strcmp(text, kind.word) == 0) {
            m_pParam = kind.create();
            return;
        }
    }
    showWarning("KECXControllerK3XParamManager",
                std::string("create param not found: ") + (text ? text : "NULL"));
}

// The scene controller: its binders, made at prepare and run every frame
// between the scene's update and its prepare.
#include "effectctl/KECXControllerK3X.h"

#include "core/Messages.h"
#include "effectctl/KECXControllerK3XParamManager.h"
#include "scene3d/S3DScene.h"

namespace {

// The editor's vocabulary of keys, NB_PARAM_NAME entries in all; getParamNames copies each one, so
// its output needs that many slots, and a null output gets nothing.
const char* const PARAM_NAMES[KECXControllerK3X::NB_PARAM_NAME] = {
    "SCENE MAINANIM",
    "SCENE CAMERA",
    "NODE NAME MAINANIM",
    "NODE NAME POSX",
    "NODE NAME POSY",
    "NODE NAME POSZ",
    "NODE NAME SCALE",
    "NODE NAME SCALEX",
    "NODE NAME SCALEY",
    "NODE NAME SCALEZ",
    "NODE NAME ROTX",
    "NODE NAME ROTY",
    "NODE NAME ROTZ",
    "TRIOBJECT NAME MAINANIM",
    "TRIOBJECT NAME MODIFIERANIM",
    "SHAPE NAME MAINANIM",
    "SHAPE NAME SPEANIM",
    "SHAPE NAME MODIFIERANIM",
    "CAMERA NAME MAINANIM",
    "CAMERA NAME FOV",
    "CAMERA NAME ROLL",
    "LIGHT NAME MAINANIM",
    "LIGHT NAME INTENSITY",
    "LIGHT NAME NEARATT",
    "LIGHT NAME FARATT",
    "LIGHT NAME HOTSPOT",
    "LIGHT NAME FALLOFF",
    "MTL NAME IDX MAINANIM",
    "MTL NAME IDX POLYOPACITY",
    "MTL NAME IDX POLYPALETTESPEPARAM",
    "MTL NAME IDX LINEOPACITY",
    "WSMODIFIER NAME MAINANIM",
    "WSMODIFIER NAME MODIFIERANIM",
    "MODIFIERGIZMO NAME IDX MAINANIM",
    "MODIFIERGIZMO NAME IDX POSX",
    "MODIFIERGIZMO NAME IDX POSY",
    "MODIFIERGIZMO NAME IDX POSZ",
    "MODIFIERGIZMO NAME IDX SCALE",
    "MODIFIERGIZMO NAME IDX SCALEX",
    "MODIFIERGIZMO NAME IDX SCALEY",
    "MODIFIERGIZMO NAME IDX SCALEZ",
    "MODIFIERGIZMO NAME IDX ROTX",
    "MODIFIERGIZMO NAME IDX ROTY",
    "MODIFIERGIZMO NAME IDX ROTZ",
    "MODIFIERTAPE NAME AMOUNT",
    "MODIFIERTAPE NAME CURVE",
    "MODIFIERSPHERY NAME PERCENT",
    "MODIFIERSTRETCH NAME STRETCH",
    "MODIFIERSTRETCH NAME AMPLIFY",
    "MODIFIERWAVE NAME AMP1",
    "MODIFIERWAVE NAME AMP2",
    "MODIFIERWAVE NAME WAVELEN",
    "MODIFIERWAVE NAME PHASE",
    "MODIFIERWAVE NAME DECAY",
    "MODIFIERTWIST NAME ANGLE",
    "MODIFIERTWIST NAME BIAS",
    "MODIFIERSKEW NAME AMOUNT",
    "MODIFIERSKEW NAME DIRECTION",
    "MODIFIERNOISE NAME SCALE",
    "MODIFIERNOISE NAME PHASE",
    "MODIFIERNOISE NAME STRENGTH",
    "MODIFIERNOISE NAME STRENGTHX",
    "MODIFIERNOISE NAME STRENGTHY",
    "MODIFIERNOISE NAME STRENGTHZ",
    "MODIFIERMELT NAME AMOUNT",
    "MODIFIERMELT NAME SPREAD",
    "MODIFIERMELT NAME SOLIDITY",
    "MODIFIERBEND NAME ANGLE",
    "MODIFIERBEND NAME DIRECTION",
};

}  // namespace

KECXControllerK3X::KECXControllerK3X()
{
    m_type = TYPE_K3X;
}

KECXControllerK3X::~KECXControllerK3X() = default;

void KECXControllerK3X::setTarget(void* target)
{
    KECXController::setTarget(target);
    // The target is cast straight to S3DScene, so it must be given as an S3DScene pointer itself.
    m_pScene = static_cast<S3DScene*>(target);
}

void KECXControllerK3X::getParamNames(StringC* out) const
{
    for (int i = 0; out && i < NB_PARAM_NAME; ++i)
        out[i] = PARAM_NAMES[i];
}

KECXControllerK3XParamManager* KECXControllerK3X::getParamManager(int i) const
{
    // Null out of range, and before the first prepare, while the count is 0.
    if (i < 0 || i >= m_nbParamManager)
        return nullptr;
    return &m_pParamManager[i];
}

void KECXControllerK3X::prepare()
{
    const int nb = getNbParam();
    // With no records, any earlier binders stay as they were.
    if (nb == 0)
        return;
    // Without a scene the earlier binders are kept, but update returns 0 while the scene stays
    // null.
    if (!m_pScene) {
        showWarning("KECXControllerK3X", "can t prepare controller Interface: m_pScene NULL");
        return;
    }
    // A controller shared by two 3D layers is prepared by each: the
    // binders of the first are freed before the new ones are made.
    m_pParamManager.reset();
    // The count is zeroed while the array is empty, so it never claims freed binders, even if the
    // allocation throws.
    m_nbParamManager = 0;
    m_pParamManager = std::make_unique<KECXControllerK3XParamManager[]>(static_cast<size_t>(nb));
    m_nbParamManager = nb;
    // Binder i gets record i, the scene and the float that evaluate writes for parameter i;
    // paramValue makes the values if setupExpressions has not.
    for (int i = 0; i < nb; ++i)
        m_pParamManager[i].init(getParam(i), m_pScene, paramValue(i));
}

int KECXControllerK3X::update()
{
    // Nothing is evaluated until prepare has made binders with a scene.
    if (!m_pScene || m_nbParamManager == 0)
        return 0;
    // Evaluating first lets every binder apply this frame's values.
    evaluate();
    // Binders run in record order; the return is their count, for example 3 after preparing three
    // records.
    for (int i = 0; i < m_nbParamManager; ++i)
        m_pParamManager[i].update();
    return m_nbParamManager;
}

// An effect controller: drives the parameters of one descriptor or scene from
// expressions over animation controllers and the operation's two times.
//
// Each parameter has a key (the target value it drives), an expression and a
// combine mode. The expressions read the labels "time1" and "time2" (the
// clock and the end of the running operation, in ms) and any other label as
// the animation controller of that name; each such name is asked once per
// evaluation however often it is written.
#pragma once

#include "core/MathExpression.h"
#include "core/PointerArray.h"
#include "core/StringC.h"
#include "script/ScriptObject.h"

#include <memory>

class ChunkFileReader;
class ChunkFileWriterManager;
class KCXController;

// One parameter as the file holds it.
class KECXParamRecord {
public:
    StringC m_key{"NULL"};
    StringC m_expression{"NULL"};
    // 0 set, 1 add to the current value, 2 subtract from it; only the scene
    // controller's binders combine.
    int m_combineMode = 0;
};

class KECXController : public ScriptObject {
public:
    // Type ids of the controller kinds.
    enum { TYPE_EFFECT_COLOR = 1, TYPE_K3X = 2, TYPE_MIX_BLIT = 3, TYPE_EFFECT_DEMOSPE01 = 4 };

    KECXController();
    ~KECXController() override;
    KECXController(const KECXController&) = delete;
    KECXController& operator=(const KECXController&) = delete;

    // Reads the parameter records of the controller's chunk 12 (its type id
    // already read), appending them in file order.
    virtual void load(ChunkFileReader& chunk);
    // Writes what load reads: chunk 100 and below.
    virtual void save(ChunkFileWriterManager* pManager);
    // Evaluates and writes the target; the parameter count, or 0 without a
    // target or parameter.
    virtual int update() { return 0; }
    // The class's vocabulary of keys, for an editor.
    virtual void getParamNames(StringC* out) const { (void)out; }
    virtual int getNbParamNames() const { return 0; }
    // Binds every parameter key to the target.
    virtual void prepare() {}
    // Given by the descriptor that accepted this controller.
    virtual void setTarget(void* target) { m_pTarget = target; }

    // One expression per parameter, the time labels bound, the other labels
    // gathered as external names and bound to their values.
    void setupExpressions();
    int getNbExternal() const { return m_nbExternal; }
    // A copy; "NULL" out of range.
    StringC getExternalName(int i) const;
    // Ignored out of range.
    void setExternal(int i, KCXController* controller);
    KCXController* getExternal(int i) const;
    void prepareExpressions();
    // Asks every external controller for its value at time1, then evaluates
    // every expression in order.
    void evaluate();

    int getNbParam() const { return m_paramList.getNb(); }
    const KECXParamRecord* getParam(int i) const { return m_paramList.getAs<KECXParamRecord>(i); }
    // Appends an owned record (the file's records, or an editor's).
    void addParam(KECXParamRecord* record);
    // The last evaluated value of parameter i; 0 out of range or before setup.
    float getParamValue(int i) const;
    const MathExpression* getExpression(int i) const;

    int m_type = 0;
    float m_time1 = 0.0f;  // the clock, "time1"
    float m_time2 = 0.0f;  // the end of the running operation, "time2"

protected:
    // Where value i lives (a parameter's float), null out of range.
    float* paramValue(int i);

    PointerArray m_paramList;  // owned KECXParamRecord
    int m_nbExpression = 0;
    std::unique_ptr<MathExpression[]> m_pExpression;
    int m_nbParamValue = 0;
    std::unique_ptr<float[]> m_pParamValue;
    int m_nbExternal = 0;
    std::unique_ptr<KCXController*[]> m_pExternal;
    std::unique_ptr<StringC[]> m_pExternalName;
    std::unique_ptr<float[]> m_pExternalValue;

    void* m_pTarget = nullptr;

private:
    void bindTimeLabels();
    void collectExternalNames();
    void bindExternalLabels();
    void ensureParamValues();
};

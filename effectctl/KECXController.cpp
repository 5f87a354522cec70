// The effect-controller base: parameter records, expression set-up, the
// binding of the expression labels and the per-frame evaluation.
#include "effectctl/KECXController.h"

#include "animation/KCXController.h"
#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"

#include <cstring>

namespace {

// Ids 100, 101 and 102 nest in that order, with 101 holding the stored count before its records;
// ids 1 to 3 are the fields inside a 102 chunk.
enum : uint16_t {
    CHUNK_PARAMS = 100,
    CHUNK_PARAM_LIST = 101,
    CHUNK_PARAM = 102,
    CHUNK_KEY = 1,
    CHUNK_EXPRESSION = 2,
    CHUNK_COMBINE = 3,
};

// Exact comparison that takes a null text as matching nothing, so a broken
// name never raises the string class's warnings here.
bool sameText(const StringC& a, const char* b)
{
    // Compares bytes exactly whatever the case flags, so "Time1" is neither a time label nor the
    // same name as "time1".
    return a.getName() && b && std::strcmp(a.getName(), b) == 0;
}

bool isTimeLabel(const StringC& name)
{
    return sameText(name, "time1") || sameText(name, "time2");
}

// Always returns a new record for the caller to own; a missing field keeps its default ("NULL",
// "NULL", 0), unknown ids are skipped and a repeated id keeps its last value.
KECXParamRecord* readRecord(ChunkFileReader& chunk)
{
    auto* record = new KECXParamRecord;
    ChunkFileReader field;
    while (chunk.getNextChunk(field)) {
        switch (field.getId()) {
        case CHUNK_KEY:
            field.readString(record->m_key);
            break;
        case CHUNK_EXPRESSION:
            field.readString(record->m_expression);
            break;
        case CHUNK_COMBINE:
            record->m_combineMode = field.readInt();
            break;
        default:
            break;
        }
    }
    return record;
}

}  // namespace

KECXController::KECXController() = default;

KECXController::~KECXController()
{
    // The list owns the records, and copying is deleted, so no record is freed twice.
    for (int i = 0; i < m_paramList.getNb(); ++i)
        delete m_paramList.getAs<KECXParamRecord>(i);
}

void KECXController::addParam(KECXParamRecord* record)
{
    // Ownership passes either way: a refused record is deleted at once, so the caller must not use
    // it afterwards.
    if (record && !m_paramList.add(record))
        delete record;
}

void KECXController::load(ChunkFileReader& chunk)
{
    ChunkFileReader params;
    // Every chunk 100, and every 101 inside it, appends its records; other ids are skipped at each
    // level.
    while (chunk.getNextChunk(params)) {
        if (params.getId() != CHUNK_PARAMS)
            continue;
        ChunkFileReader list;
        while (params.getNextChunk(list)) {
            if (list.getId() != CHUNK_PARAM_LIST)
                continue;
            // The stored count is the editor's; the records that follow are
            // what counts, so nothing is sized by it.
            (void)list.readInt();
            ChunkFileReader param;
            while (list.getNextChunk(param)) {
                if (param.getId() == CHUNK_PARAM)
                    addParam(readRecord(param));
            }
        }
    }
}

void KECXController::save(ChunkFileWriterManager* pManager)
{
    ChunkFileWriter params(pManager);
    params.beginChunk(CHUNK_PARAMS);
    ChunkFileWriter list(pManager);
    list.beginChunk(CHUNK_PARAM_LIST);
    // load skips this count. Each field chunk ends before the next begins, and the ends run in
    // reverse order of the begins, so each chunk closes inside its parent.
    list.writeInt(m_paramList.getNb());
    for (int i = 0; i < m_paramList.getNb(); ++i) {
        const KECXParamRecord* record = m_paramList.getAs<KECXParamRecord>(i);
        ChunkFileWriter param(pManager);
        param.beginChunk(CHUNK_PARAM);
        ChunkFileWriter field(pManager);
        field.beginChunk(CHUNK_KEY);
        field.writeString(record->m_key);
        field.endChunk();
        field.beginChunk(CHUNK_EXPRESSION);
        field.writeString(record->m_expression);
        field.endChunk();
        field.beginChunk(CHUNK_COMBINE);
        field.writeInt(record->m_combineMode);
        field.endChunk();
        param.endChunk();
    }
    list.endChunk();
    params.endChunk();
}

void KECXController::ensureParamValues()
{
    // Made once: the bindings of the concrete classes refer to these floats.
    if (m_pParamValue || m_paramList.getNb() == 0)
        return;
    m_nbParamValue = m_paramList.getNb();
    // Sized by the record count at the first call and value-initialised, so values read 0 until
    // evaluated; records added later get no slot.
    m_pParamValue = std::make_unique<float[]>(static_cast<size_t>(m_nbParamValue));
}

float* KECXController::paramValue(int i)
{
    // Made on demand, so a binder may take this address before setupExpressions.
    ensureParamValues();
    if (i < 0 || i >= m_nbParamValue)
        return nullptr;
    return &m_pParamValue[i];
}

float KECXController::getParamValue(int i) const
{
    if (i < 0 || i >= m_nbParamValue)
        return 0.0f;
    return m_pParamValue[i];
}

const MathExpression* KECXController::getExpression(int i) const
{
    if (i < 0 || i >= m_nbExpression)
        return nullptr;
    return &m_pExpression[i];
}

void KECXController::setupExpressions()
{
    const int nb = m_paramList.getNb();
    if (nb == 0)
        return;
    ensureParamValues();
    // Values made earlier for fewer records are all an evaluation may write.
    m_nbExpression = nb < m_nbParamValue ? nb : m_nbParamValue;
    // A rerun also replaces the external arrays, whose controllers come back null, so setExternal
    // must follow each setup.
    m_pExpression = std::make_unique<MathExpression[]>(static_cast<size_t>(m_nbExpression));
    for (int i = 0; i < m_nbExpression; ++i)
        m_pExpression[i].init(m_paramList.getAs<KECXParamRecord>(i)->m_expression);
    // Time labels are bound first and skipped by the next two steps, so time1 and time2 never
    // become external names.
    bindTimeLabels();
    collectExternalNames();
    bindExternalLabels();
}

void KECXController::bindTimeLabels()
{
    for (int e = 0; e < m_nbExpression; ++e) {
        MathExpression& expression = m_pExpression[e];
        for (int l = 0; l < expression.getNbLabel(); ++l) {
            const StringC name = expression.getLabelName(l);
            // The label points at the member itself, so each evaluation reads the current time.
            if (sameText(name, "time1"))
                expression.setLabel(l, &m_time1);
            else if (sameText(name, "time2"))
                expression.setLabel(l, &m_time2);
        }
    }
}

void KECXController::collectExternalNames()
{
    int total = 0;
    for (int e = 0; e < m_nbExpression; ++e)
        total += m_pExpression[e].getNbLabel();
    auto names = std::make_unique<StringC[]>(static_cast<size_t>(total > 0 ? total : 1));
    int nb = 0;
    for (int e = 0; e < m_nbExpression; ++e) {
        const MathExpression& expression = m_pExpression[e];
        for (int l = 0; l < expression.getNbLabel(); ++l) {
            const StringC name = expression.getLabelName(l);
            if (!name.getName() || isTimeLabel(name))
                continue;
            bool known = false;
            // Duplicates are kept once, in order of first appearance: "a+time1" and "a*b" give a
            // and b, nb 2.
            for (int k = 0; k < nb && !known; ++k)
                known = sameText(names[k], name.getName());
            if (!known)
                names[nb++] = name;
        }
    }
    m_nbExternal = nb;
    m_pExternalName = std::make_unique<StringC[]>(static_cast<size_t>(nb > 0 ? nb : 1));
    for (int k = 0; k < nb; ++k)
        m_pExternalName[k] = names[k];
    // These arrays get at least one element even with no names, while m_nbExternal keeps the true
    // count; controllers start null and values 0.
    m_pExternal = std::make_unique<KCXController*[]>(static_cast<size_t>(nb > 0 ? nb : 1));
    m_pExternalValue = std::make_unique<float[]>(static_cast<size_t>(nb > 0 ? nb : 1));
}

void KECXController::bindExternalLabels()
{
    for (int e = 0; e < m_nbExpression; ++e) {
        MathExpression& expression = m_pExpression[e];
        for (int l = 0; l < expression.getNbLabel(); ++l) {
            const StringC name = expression.getLabelName(l);
            if (!name.getName() || isTimeLabel(name))
                continue;
            for (int k = 0; k < m_nbExternal; ++k) {
                // Names are unique, so every label of a name, in any expression, shares one float.
                if (sameText(m_pExternalName[k], name.getName())) {
                    expression.setLabel(l, &m_pExternalValue[k]);
                    break;
                }
            }
        }
    }
}

StringC KECXController::getExternalName(int i) const
{
    if (i < 0 || i >= m_nbExternal)
        return StringC("NULL");
    return m_pExternalName[i];
}

void KECXController::setExternal(int i, KCXController* controller)
{
    // A null controller may be stored; evaluate then reads 0 for it.
    if (i < 0 || i >= m_nbExternal)
        return;
    m_pExternal[i] = controller;
}

KCXController* KECXController::getExternal(int i) const
{
    if (i < 0 || i >= m_nbExternal)
        return nullptr;
    return m_pExternal[i];
}

void KECXController::prepareExpressions()
{
    for (int e = 0; e < m_nbExpression; ++e)
        m_pExpression[e].prepareGroup();
}

void KECXController::evaluate()
{
    // A name whose animation controller was not found reads 0: the author
    // was told when the script loaded, and the show goes on without it.
    for (int i = 0; i < m_nbExternal; ++i)
                m_pExternalValue[i] = m_pExternal[i] ? m_pExternal[i]->getValue(m_time1) : 0.0f;
    // External values are filled first because the expressions read them through their labels;
    // value j exists since m_nbExpression never exceeds m_nbParamValue. Before setup both loops
    // run zero times.
    for (int j = 0; j < m_nbExpression; ++j)
        m_pParamValue[j] = m_pExpression[j].evaluate();
}

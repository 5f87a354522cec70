// Linking after load: names become pointers and parented elements are put in
// an order where every parent comes before its children.
#include "scene3d/S3DScene.h"

#include "scene3d/S3DLight.h"
#include "scene3d/S3DModifier.h"
#include "scene3d/S3DModifierMorph.h"
#include "scene3d/S3DModifierSkin.h"
#include "scene3d/S3DSceneParts.h"
#include "scene3d/S3DShape.h"
#include "scene3d/S3DTriObject.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

void S3DScene::link()
{
    linkSkinsAndMorphs();
    resolveWSModifiers();
    resolveLights();
    bindMaterials();
    resolvePlaneObjects();
    buildHierarchyOrder();
    hideBonesAndTargets();
    for (int i = 0; i < m_nbTriObject; ++i)
        m_pTriObject[i].registerDrawItems(*m_pDrawManager);
    for (int i = 0; i < m_nbShape; ++i)
        if (m_pShape[i])
            m_pShape[i]->setup(*m_pDrawManager);
    buildSortList();
}

void S3DScene::linkSkinsAndMorphs()
{
    // A morph's target is the deformed points of a tri-object or of a
    // shape; an element of another kind binds nothing: it has no points
    // the morph could read.
    auto bindTarget = [this](S3DModifierMorph& morph, int t) {
        S3DElement* found = findNode(morph.getTargetName(t));
        if (!found) {
            warning("cant find morph target");
            return;
        }
        for (int k = 0; k < m_nbTriObject; ++k)
            if (found == &m_pTriObject[k]) {
                morph.setTargetVertex(t, m_pTriObject[k].m_pVertex, m_pTriObject[k].m_nbVertex);
                return;
            }
        for (int k = 0; k < m_nbShape; ++k)
            if (m_pShape[k] && found == &m_pShape[k]->m_element) {
                S3DShape& shape = *m_pShape[k];
                shape.makeWorking();
                morph.setTargetVertex(t, shape.getDeformedPoints(), shape.getNbWorking());
                return;
            }
    };
    forEachModifierHolder([&](S3DModifierHolder& owner, S3DElement& element) {
        const Matrix& ownMatrix = element.m_node.getStoredMatrix();
        for (int m = 0; m < owner.m_nbModifier; ++m) {
            S3DModifier* modifier = owner.m_ppModifier[m];
            if (!modifier)
                continue;
            if (modifier->getType() == S3DModifier::TYPE_SKIN) {
                auto* skin = static_cast<S3DModifierSkin*>(modifier);
                for (int b = 0; b < skin->getNbBone(); ++b) {
                    if (S3DElement* bone = findNode(skin->getBoneName(b)))
                        skin->setBoneMatrix(b, &bone->m_node.getStoredMatrix());
                    else
                        warning("cant find bone");
                }
                skin->setMeshMatrix(&ownMatrix);
            } else if (modifier->getType() == S3DModifier::TYPE_MORPH) {
                auto* morph = static_cast<S3DModifierMorph*>(modifier);
                for (int t = 0; t < morph->getNbTarget(); ++t)
                    bindTarget(*morph, t);
            }
        }
    });
}

void S3DScene::resolveWSModifiers()
{
    if (m_nbWSModifier == 0)
        return;
    forEachModifierHolder([this](S3DModifierHolder& owner, S3DElement&) {
        for (int k = 0; k < owner.m_nbWSBinding; ++k)
            owner.m_ppWSModifier[k] = findWSModifier(owner.m_pWSName[k]);
    });
}

void S3DScene::hideBonesAndTargets()
{
    auto hide = [this](const StringC& name) {
        S3DElement* found = findNode(name);
        for (int k = 0; k < m_nbTriObject && found; ++k)
            if (found == &m_pTriObject[k])
                m_pTriObject[k].m_bRender = 0;
    };
    for (int i = 0; i < m_nbTriObject; ++i) {
        S3DTriObject& object = m_pTriObject[i];
        for (int m = 0; m < object.m_nbModifier; ++m) {
            S3DModifier* modifier = object.m_ppModifier[m];
            if (!modifier)
                continue;
            if (modifier->getType() == S3DModifier::TYPE_SKIN) {
                auto* skin = static_cast<S3DModifierSkin*>(modifier);
                for (int b = 0; b < skin->getNbBone(); ++b)
                    hide(skin->getBoneName(b));
            } else if (modifier->getType() == S3DModifier::TYPE_MORPH) {
                auto* morph = static_cast<S3DModifierMorph*>(modifier);
                for (int t = 0; t < morph->getNbTarget(); ++t)
                    hide(morph->getTargetName(t));
            }
        }
    }
}

void S3DScene::resolveLights()
{
    if (m_nbLight == 0)
        return;
    forEachModifierHolder([this](S3DModifierHolder& owner, S3DElement&) {
        for (int k = 0; k < owner.m_nbLight; ++k)
            owner.m_ppLight[k] = findLight(owner.m_pLightName[k]);
        for (int c = 0; c < owner.m_nbObjectChannel; ++c) {
            S3DVertexChannelObject& channel = owner.m_pObjectChannel[c];
            for (int k = 0; k < channel.m_nbLight; ++k)
                channel.m_ppLight[k] = findLight(channel.m_pLightName[k]);
        }
    });
}

void S3DScene::bindMaterials()
{
    for (int i = 0; i < m_nbTriObject; ++i)
        m_pTriObject[i].m_pMaterial = getMaterial(m_pTriObject[i].m_materialId);
    for (int i = 0; i < m_nbShape; ++i)
        if (m_pShape[i])
            m_pShape[i]->m_pMaterial = getMaterial(m_pShape[i]->m_materialId);
}

void S3DScene::resolvePlaneObjects()
{
    for (int i = 0; i < m_nbTriObject; ++i)
        for (S3DPlaneRecord& record : m_pTriObject[i].m_plane) {
            if (!record.m_bEnabled)
                continue;
            record.m_pObject = findTriObject(record.m_name);
            if (record.m_pObject)
                record.m_pObject->m_bRender = 0;
        }
}

void S3DScene::buildHierarchyOrder()
{
    // Parents by name, and the candidates (elements with a parent) in the
    // order of collection: tri-objects, dummies, shapes, world-space modifier
    // elements, lights, then each camera and its target.
    std::vector<S3DElement*> candidates;
    // findNode by name, once per element: the first element of each name in
    // findNode's order (tri-objects, dummies, shapes, lights, world-space
    // modifier elements, then each camera before its target). Names from
    // the file compare exactly; a search per element would cost as many
    // comparisons as the square of the element count.
    std::unordered_map<std::string, S3DElement*> byName;
    auto add = [&](S3DElement& element) {
        if (const char* name = element.m_name.getName())
            byName.emplace(name, &element);
    };
    for (int i = 0; i < m_nbTriObject; ++i)
        add(m_pTriObject[i]);
    for (int i = 0; i < m_nbDummy; ++i)
        add(m_pDummy[i]);
    for (int i = 0; i < m_nbShape; ++i)
        if (m_pShape[i])
            add(m_pShape[i]->m_element);
    for (int i = 0; i < m_nbLight; ++i)
        add(m_pLight[i]);
    for (int i = 0; i < m_nbWSModifier; ++i)
        add(m_pWSModifier[i]);
    for (int i = 0; i < m_nbCamera; ++i) {
        add(cameraEye(m_pCamera[i]));
        add(cameraTarget(m_pCamera[i]));
    }
    forEachElement([&](S3DElement& element) {
        const char* parent = element.m_parentName.getName();
        element.m_pParent = nullptr;
        // "NULL" and "" name no parent.
        if (!parent || !*parent || std::strcmp(parent, "NULL") == 0)
            return;
        auto found = byName.find(parent);
        if (found != byName.end())
            element.m_pParent = found->second;
    });
    for (int i = 0; i < m_nbTriObject; ++i)
        if (m_pTriObject[i].m_pParent)
            candidates.push_back(&m_pTriObject[i]);
    for (int i = 0; i < m_nbDummy; ++i)
        if (m_pDummy[i].m_pParent)
            candidates.push_back(&m_pDummy[i]);
    for (int i = 0; i < m_nbShape; ++i)
        if (m_pShape[i] && m_pShape[i]->m_element.m_pParent)
            candidates.push_back(&m_pShape[i]->m_element);
    for (int i = 0; i < m_nbWSModifier; ++i)
        if (m_pWSModifier[i].m_pParent)
            candidates.push_back(&m_pWSModifier[i]);
    for (int i = 0; i < m_nbLight; ++i)
        if (m_pLight[i].m_pParent)
            candidates.push_back(&m_pLight[i]);
    for (int i = 0; i < m_nbCamera; ++i) {
        if (cameraEye(m_pCamera[i]).m_pParent)
            candidates.push_back(&cameraEye(m_pCamera[i]));
        if (cameraTarget(m_pCamera[i]).m_pParent)
            candidates.push_back(&cameraTarget(m_pCamera[i]));
    }
    if (candidates.empty())
        return;

    // The passes of the rule (append each candidate whose parent is no
    // candidate or already placed, until all are placed) put a candidate in
    // pass 1 when its parent is no candidate, else in its parent's pass when
    // the parent comes earlier among the candidates, else in the pass after.
    // Listing by pass and then by place gives the passes' order without
    // running them, which with many elements in a long chain would take
    // as many passes as the chain is long.
    const size_t n = candidates.size();
    std::unordered_map<const S3DElement*, size_t> indexOf;
    for (size_t k = 0; k < n; ++k)
        indexOf.emplace(candidates[k], k);
    std::vector<size_t> parentIndex(n, n);
    for (size_t k = 0; k < n; ++k) {
        auto found = indexOf.find(candidates[k]->m_pParent);
        if (found != indexOf.end())
            parentIndex[k] = found->second;
    }

    // A loop of parents can never be placed: the element whose parent
    // closes the loop loses that parent (keeping its own transform) and
    // leaves the list, and the walk goes on, so each loop costs one link.
    enum : char { UNSEEN, WALKING, DONE };
    std::vector<char> state(n, UNSEEN);
    std::vector<char> lost(n, 0);
    std::vector<uint32_t> pass(n, 0);
    std::vector<size_t> stack;
    for (size_t k = 0; k < n; ++k) {
        if (state[k] != UNSEEN)
            continue;
        state[k] = WALKING;
        stack.push_back(k);
        while (!stack.empty()) {
            const size_t top = stack.back();
            size_t p = parentIndex[top];
            if (p != n && state[p] == UNSEEN) {
                state[p] = WALKING;
                stack.push_back(p);
                continue;
            }
            if (p != n && state[p] == WALKING) {
                const char* name = candidates[top]->m_name.getName();
                warning(std::string("parent loop: ") + (name ? name : "NULL") + " loses its parent");
                candidates[top]->m_pParent = nullptr;
                lost[top] = 1;
                parentIndex[top] = p = n;
            }
            if (p == n || lost[p])
                pass[top] = 1;
            else
                pass[top] = p < top ? pass[p] : pass[p] + 1;
            state[top] = DONE;
            stack.pop_back();
        }
    }

    std::vector<size_t> order;
    order.reserve(n);
    for (size_t k = 0; k < n; ++k)
        if (!lost[k])
            order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pass[a] < pass[b]; });
    delete[] m_pHierarchy;
    m_pHierarchy = nullptr;
    m_nbHierarchy = 0;
    if (order.empty())
        return;
    m_pHierarchy = new S3DElement*[order.size()];
    for (size_t k : order)
        m_pHierarchy[m_nbHierarchy++] = candidates[k];
}

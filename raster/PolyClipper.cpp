// The clipping steps and the projection of the polygon clippers.
#include "raster/PolyClipper.h"

#include "scene3d/S3DCamera.h"

#include <cstring>

template <int FLOATS>
void PolyClipper<FLOATS>::setCamera(const S3DCamera* pCamera)
{
    m_pCamera = pCamera;
    // Without a camera every plane pointer becomes null, and clipAll then returns nothing because
    // it checks the near plane; the projection values keep whatever they held before.
    if (pCamera == nullptr) {
        for (const Vec4*& plane : m_pPlane)
            plane = nullptr;
        return;
    }
    // The planes are kept as pointers into the camera's frustum, so a later change to the frustum
    // is seen at the next clip, while the scale, size and centre are copied now.
    const S3DFrustum& frustum = pCamera->getFrustum();
    m_pPlane[LEFT] = &frustum.m_left;
    m_pPlane[RIGHT] = &frustum.m_right;
    m_pPlane[BOTTOM] = &frustum.m_bottom;
    m_pPlane[TOP] = &frustum.m_top;
    m_pPlane[NEAR] = &frustum.m_nearPlane;
    m_pPlane[FAR] = &frustum.m_farPlane;
    m_scaleX = pCamera->getScaleX();
    m_scaleY = pCamera->getScaleY();
    m_width = pCamera->getWidth();
    m_height = pCamera->getHeight();
    m_centerX = pCamera->getCenterX();
    m_centerY = pCamera->getCenterY();
}

template <int FLOATS>
int PolyClipper<FLOATS>::clipPlane(const Vec4& plane, float* in, int n, float* out, float* weights, bool snapNear)
{
    for (int k = 0; k < n; ++k) {
        float* v = in + k * STRIDE;
        // The signed distance goes in the slot after the vertex's floats, and zero or more counts
        // as inside.
        v[FLOATS] = plane.x * v[0] + plane.y * v[1] + plane.z * v[2] - plane.w;
    }
    // A NaN distance counts as outside, so a vertex that ran away is cut off.
    auto inside = [&](int k) { return in[k * STRIDE + FLOATS] >= 0.0f; };
    int m = 0;
    for (int k = 0; k < n; ++k) {
        // The last vertex pairs with the first, so the closing edge is clipped too.
        int next = k + 1 < n ? k + 1 : 0;
        const float* va = in + k * STRIDE;
        if (inside(k)) {
            // Each vertex may emit two outputs, itself and a crossing, so both are bounded; -1
            // reaches clipAll, which treats it as nothing left.
            if (m >= MAX_BUFFER)
                return -1;
            std::memcpy(out + m * STRIDE, va, sizeof(float) * STRIDE);
            ++m;
        }
        if (inside(k) == inside(next))
            continue;
        if (m >= MAX_BUFFER)
            return -1;
        // The crossing is always computed from the edge's first vertex
        // towards its second, whichever of the two is inside.
        const float* vb = in + next * STRIDE;
        // Distances 2 and -6 give t = 2 / 8 = 0.25, a quarter of the way from va towards vb.
        float t = va[FLOATS] / (va[FLOATS] - vb[FLOATS]);
        float* o = out + m * STRIDE;
        for (int f = 0; f < FLOATS; ++f)
            o[f] = va[f] + t * (vb[f] - va[f]);
        o[FLOATS] = 0.0f;
        // A crossing of the near plane lies on it; interpolation may leave
        // its z a hair in front, which the projection would refuse.
        if (snapNear && o[2] < plane.w)
            o[2] = plane.w;
        // The 1.0 goes at the edge's input number k and t at the output number m, so the two may
        // land on different entries.
        if (weights != nullptr) {
            if (next != 0)
                weights[k] = 1.0f;
            weights[m] = t;
        }
        ++m;
    }
    return m;
}

template <int FLOATS>
int PolyClipper<FLOATS>::project(const float* buffer, int n, float* vertices) const
{
    // The near plane's w is the least z allowed; snapping the crossings in clipPlane keeps them
    // from failing this.
    float nearDistance = m_pPlane[NEAR]->w;
    for (int k = 0; k < n; ++k) {
        const float* v = buffer + k * STRIDE;
        if (v[2] < nearDistance)
            return 0;
        float w = 1.0f / v[2];
        // Screen x grows right and y grows down from the centre; for z = 2, x = 1, m_scaleX = 100
        // and m_centerX = 160, x lands at 0.5 * 100 + 160 = 210.
        float x = w * (v[0] * m_scaleX) + m_centerX;
        float y = m_centerY - w * (v[1] * m_scaleY);
        // Written so that a NaN fails as well as an edge.
        if (!(x >= 0.0f && x < m_width && y >= 0.0f && y < m_height))
            return 0;
        // Results are packed FLOATS apart over the caller's input, dropping the distance slot.
        float* o = vertices + k * FLOATS;
        o[0] = x;
        o[1] = y;
        o[2] = w;
        for (int f = 3; f < FLOATS; ++f)
            o[f] = v[f];
    }
    return n;
}

template <int FLOATS>
const float* PolyClipper<FLOATS>::clipAll(const float* vertices, int count, const Vec4* const* planes, int nbPlane,
                                          const Vec4* userPlane, float* weights, int& n)
{
    n = 0;
    if (count <= 0 || count > MAX_INPUT || m_pPlane[NEAR] == nullptr)
        return m_buffer[0];
    for (int k = 0; k < count; ++k) {
        std::memcpy(m_buffer[0] + k * STRIDE, vertices + k * FLOATS, sizeof(float) * FLOATS);
        m_buffer[0][k * STRIDE + FLOATS] = 0.0f;
    }
    int from = 0;
    n = count;
    // The two buffers alternate, and from flips after each plane so that m_buffer[from] always
    // holds the latest result.
    for (int p = 0; p < nbPlane + (userPlane ? 1 : 0); ++p) {
        const Vec4& plane = p < nbPlane ? *planes[p] : *userPlane;
        // Only the user plane gets the weights; the near plane is recognised by its address.
        int m = clipPlane(plane, m_buffer[from], n, m_buffer[1 - from], p < nbPlane ? nullptr : weights,
                          &plane == m_pPlane[NEAR]);
        from = 1 - from;
        if (m <= 0) {
            n = 0;
            return m_buffer[from];
        }
        n = m;
    }
    return m_buffer[from];
}

template <int FLOATS>
int PolyClipper<FLOATS>::clipProject(float* vertices, int count)
{
    const Vec4* planes[5] = {m_pPlane[NEAR], m_pPlane[RIGHT], m_pPlane[BOTTOM], m_pPlane[TOP], m_pPlane[LEFT]};
    int n = 0;
    const float* result = clipAll(vertices, count, planes, 5, nullptr, nullptr, n);
    // Three floats allow a two-vertex result, a line; larger vertices need a polygon.
    int least = FLOATS == 3 ? 2 : 3;
    if (n < least || n > MAX_OUTPUT)
        return 0;
    return project(result, n, vertices);
}

int PolyClipperUserPlane::clipProjectUser(float* vertices, int count)
{
    // clipPlane writes only entries at cuts, so the rest must start at 0.
    for (float& w : m_weight)
        w = 0.0f;
    const Vec4* planes[5] = {m_pPlane[LEFT], m_pPlane[RIGHT], m_pPlane[BOTTOM], m_pPlane[TOP], m_pPlane[NEAR]};
    int n = 0;
    const float* result = clipAll(vertices, count, planes, 5, &m_plane, m_weight, n);
    if (n < 3 || n > MAX_OUTPUT)
        return 0;
    return project(result, n, vertices);
}

// The members are defined here, so each vertex size is instantiated explicitly.
template class PolyClipper<3>;
template class PolyClipper<4>;
template class PolyClipper<5>;
template class PolyClipper<6>;

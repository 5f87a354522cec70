// The tri-object's frame: channels, deformation, camera transform, normals,
// projection, lighting, facing and plane records, in that order, all written
// in place into arrays sized before the first frame.
#include "scene3d/S3DTriObject.h"

#include "image2d/CImage32.h"
#include "raster/FixedPoint.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DMaterial.h"

// Runs the frame's stages for one camera and stores visibility in m_bVisible, which both draw
// passes test. The order matters. Opacity values are written before computeChannels and applyStack
// run. World-space bindings act on camera-space points, and normals are then taken from those
// bound points. Projection follows. Lighting needs the camera-space points and normals, and facing
// uses the final camera-space positions.
void S3DTriObject::prepare(S3DCamera* camera)
{
    if (!camera || !m_bRender)
        return;
    m_bVisible = isVisible() ? 1 : 0;
    if (!m_bVisible)
        return;
    if (m_opacityMap.hasValues())
        computeOpacityMap();
    computeChannels(m_pVertexSource, m_nbVertex, m_node.getStoredMatrix());
    applyStack(m_pVertex, m_pVertexSource, m_nbVertex);
    camera->transformPoints(m_pVertexCamera, m_pVertex, m_nbVertex, m_node.getStoredMatrix());
    applyWorldSpace(m_pVertexCamera, m_nbVertex);
    computeCameraNormals(*camera);
    camera->projectPoints(m_pVertexScreen, m_pVertexCamera, m_nbVertex);
    if (m_lighting.hasValues()) {
        S3DLightList lights;
        lights.m_nbLight = m_nbLight;
        lights.m_ppLight = m_ppLight;
        lights.m_pCamera = camera;
        lights.lightVertices(m_lighting.m_pValues, m_pVertexCamera, m_pNormalCamera, m_nbVertex);
    }
    if (m_nbFace > 0)
        computeFacing();
    computePlanes(*camera);
}

void S3DTriObject::computeCameraNormals(const S3DCamera& camera)
{
    if (!m_pNormal)
        return;
    // When a stack or world-space binding may have moved the vertices, normals are rebuilt from
    // camera-space points. Each face normal is computed first; then each vertex takes the sum of
    // its faces' normals times the reciprocal of their count. Example: face normals (0,0,1) and
    // (0,1,0) give (0,0.5,0.5), which is not renormalised here.
    if (m_nbStack > 0 || m_nbWSBinding > 0) {
        // A face that is never drawn keeps its zero normal; no vertex sums it.
        for (int i = 0; i < m_nbFace; ++i)
            if (hasVertices(m_pFace[i]))
                m_pFaceNormalCamera[i] = faceNormal(m_pVertexCamera, m_pFace[i]);
        for (int v = 0; v < m_nbVertex; ++v) {
            float x = 0.0f, y = 0.0f, z = 0.0f;
            const uint32_t start = m_pVertexFaceStart[v];
            for (uint32_t k = 0; k < m_pVertexFaceCount[v]; ++k) {
                const Point3D& n = m_pFaceNormalCamera[m_pVertexFaceIndex[start + k]];
                x += n.x;
                y += n.y;
                z += n.z;
            }
            const float r = m_pVertexFaceReciprocal[v];
            m_pNormalCamera[v] = Point3D(x * r, y * r, z * r);
        }
    } else {
        // Undeformed vertices keep their stored normals, which are only carried through the
        // rotation matrix.
        camera.transformNormals(m_pNormalCamera, m_pNormal, m_nbVertex, m_node.getRotationMatrix());
    }
}

void S3DTriObject::computeFacing()
{
    for (int i = 0; i < m_nbFace; ++i) {
        S3DFace& face = m_pFace[i];
        // A face that is never drawn stays turned away.
        if (!hasVertices(face))
            continue;
        const Point3D& p0 = m_pVertexCamera[face.v[0]];
        const Point3D& p1 = m_pVertexCamera[face.v[1]];
        const Point3D& p2 = m_pVertexCamera[face.v[2]];
        const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
        const float bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
        const float nx = ay * bz - az * by;
        const float ny = az * bx - ax * bz;
        const float nz = ax * by - ay * bx;
        // A face is front-facing when the dot product of its first corner with the edges' cross
        // product is above zero; a zero result, as for a degenerate face, counts as turned away.
        face.bFront = (p0.x * nx + p0.y * ny + p0.z * nz) > 0.0f ? 1 : 0;
    }
}

void S3DTriObject::computePlanes(const S3DCamera& camera)
{
    for (S3DPlaneRecord& record : m_plane) {
        const S3DTriObject* object = record.m_pObject;
        // Without a usable first face there is no plane to take: it keeps
        // its value.
        if (!record.m_bEnabled || !object || object->m_nbFace == 0 || !object->m_pVertexSource
            || !object->hasVertices(object->m_pFace[0]))
            continue;
        const S3DFace& face = object->m_pFace[0];
        Point3D corners[3];
        // The plane uses the referenced object's loaded vertices, not its deformed ones, carried
        // by that object's stored matrix into this camera's space.
        const Point3D loaded[3] = {object->m_pVertexSource[face.v[0]], object->m_pVertexSource[face.v[1]],
                                   object->m_pVertexSource[face.v[2]]};
        camera.transformPoints(corners, loaded, 3, object->m_node.getStoredMatrix());
        record.m_plane.setPlane(corners[0], corners[1], corners[2]);
    }
}

void S3DTriObject::computeOpacityMap()
{
    if (!m_pMaterial || m_pMaterial->m_nbSubMaterial == 0)
        return;
    // Only the first sub-material's opacity map is sampled, and it is used for every vertex.
    const S3DMaterialMap& map = m_pMaterial->m_pSubMaterial[0].m_opacityMap;
    const CImage32* image = map.m_texture.getImage();
    if (!image || !image->getPixels())
        return;
    const double width = image->getWidth();
    const double height = image->getHeight();
    const int maskU = map.m_texture.getMaskU();
    const int maskV = map.m_texture.getMaskV();
    const int shiftU = map.m_texture.getShiftU();
    const uint32_t* pixels = image->getPixels();
    for (int i = 0; i < m_nbVertex; ++i) {
        // Texture vertex i for vertex i; a vertex beyond the texture
        // vertices samples (0, 0).
        float u = i < m_nbTexVertex ? m_pTexVertex[i].u : 0.0f;
        float v = i < m_nbTexVertex ? m_pTexVertex[i].v : 0.0f;
        if (map.m_bUVTransform) {
            const float tu = map.m_uvA * u + map.m_uvB * v + map.m_uvE;
            const float tv = map.m_uvC * u + map.m_uvD * v + map.m_uvF;
            u = tu;
            v = tv;
            if (map.m_bNoise)
                map.applyUVNoise(u, v);
        }
        // Coordinates are scaled by the image size, with v taken as 1 - v, and wrapped by the
        // masks; rows are 2^shiftU texels apart. Example on 256x256: u = 0.25 and v = 0.25 give x
        // = 64 and y = 192, so texel 192*256 + 64. A negative x wraps too: -1 & 255 = 255.
        const int32_t x = FixedPoint::roundToInt(double(u) * width);
        const int32_t y = FixedPoint::roundToInt((1.0 - double(v)) * height);
        const uint32_t texel = pixels[(uint32_t(y & maskV) << shiftU) + uint32_t(x & maskU)];
        const uint32_t sum = ((texel >> 16) & 0xFF) + ((texel >> 8) & 0xFF) + (texel & 0xFF);
        // The factor is 1/765, so the sum of the three 8-bit channels maps to 0 .. 1; a texel of
        // (255,128,0) gives 383/765, about 0.5.
        m_opacityMap.m_pValues[i] = float(sum) * 0.0013071896f;
    }
}

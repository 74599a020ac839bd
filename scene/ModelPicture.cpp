/*
 * Poses one model through a temporary session, measures the posed vertices and renders them into a
 * new image with a camera fitted to that box. The session's clip and time must be set before its
 * scene is taken, since the box is measured from that scene.
 */
#include "scene/ModelPicture.h"

#include "rig/ModelSession.h"
#include "scene/SceneRenderer.h"

#include <QPainter>

#include <algorithm>

QImage renderModelPicture(const Model& model, const PictureOptions& options)
{
    ModelSession session;
    session.setVariants({model});
    session.setClip(options.clip);
    session.setTime(options.time);
    Scene scene = session.scene();
    // A picture frames the pose it shows, wherever the clip has carried the root.
    scene.followsRoot = false;
    QVector3D low(1e9f, 1e9f, 1e9f);
    QVector3D high(-1e9f, -1e9f, -1e9f);
    for (const SceneMesh& mesh : scene.meshes)
        for (const QVector3D& p : mesh.positions) {
            low = QVector3D(std::min(low.x(), p.x()), std::min(low.y(), p.y()), std::min(low.z(), p.z()));
            high = QVector3D(std::max(high.x(), p.x()), std::max(high.y(), p.y()), std::max(high.z(), p.z()));
        }
    SceneCamera camera;
    camera.target = (low + high) / 2.0f;
    // Half the diagonal holds the box at any yaw or pitch: a 2 x 3 x 6 box gives 3.5. The minimum
    // keeps cameraScale from dividing by zero for a single point.
    camera.radius = std::max((high - low).length() / 2.0f, MinPictureRadius);
    camera.yaw = options.yaw.value_or(scene.frontYaw);
    camera.pitch = options.pitch.value_or(FrontViewPitch);
    SceneOptions drawn;
    drawn.background = Qt::transparent;
    drawn.textures = options.textures;

    QImage image(options.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage is uninitialised, and painting a transparent background over it would not clear
    // it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderScene(painter, options.size, scene, camera, drawn);
    return image;
}

#include "scene/ModelPicture.h"

#include "models/Pose.h"
#include "scene/ModelScene.h"
#include "scene/SceneRenderer.h"

#include <QPainter>

QImage renderModelPicture(const Model& model, const PictureOptions& options)
{
    Scene scene;
    scene.background = Qt::transparent;
    scene.meshes = posedMeshes(model, evaluatePose(model, options.clip, options.time));
    // A picture frames the pose it shows, wherever the clip has carried the root.
    FittedBox box;
    box.extend(scene.meshes);
    scene.camera.anchor = box.centre();
    scene.camera.radius = box.radius();
    scene.camera.orientation = uprightOrientation(model);
    if (options.yaw)
        scene.camera.yaw = *options.yaw;
    if (options.pitch)
        scene.camera.pitch = *options.pitch;

    QImage image(options.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderScene(painter, options.size, scene);
    return image;
}

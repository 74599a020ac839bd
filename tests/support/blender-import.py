# Imports a glTF file into Blender (headless) and prints what it made as one JSON line:
#   blender -b --factory-startup --python blender-import.py -- FILE.glb CLIP TIME
# vertex and joint counts, each animation's name and length in seconds, and the vertex
# positions posed by the animation named CLIP at TIME seconds, in Blender's Z-up world.
import json
import sys

import numpy
# Debian's Blender 3.4 importer still uses numpy.bool, which numpy 1.24 removed.
if "bool" not in numpy.__dict__:
    numpy.bool = bool

import bpy

path, clip, time = sys.argv[sys.argv.index("--") + 1:][:3]
time = float(time)
for thing in list(bpy.data.objects):
    bpy.data.objects.remove(thing)
bpy.ops.import_scene.gltf(filepath=path)

scene = bpy.context.scene
fps = scene.render.fps / scene.render.fps_base
armatures = [o for o in scene.objects if o.type == "ARMATURE"]
meshes = [o for o in scene.objects if o.type == "MESH"]
actions = list(bpy.data.actions)
report = {
    "vertices": [len(o.data.vertices) for o in meshes],
    "joints": [len(a.data.bones) for a in armatures],
    "animations": [{"name": a.name, "length": (a.frame_range[1] - a.frame_range[0]) / fps} for a in actions],
}

# The importer keeps every animation as an action named after it and its armature.
chosen = [a for a in actions if a.name.startswith(clip + "_")]
if armatures and chosen:
    for armature in armatures:
        armature.animation_data_create().action = chosen[0]
    report["posedAnimation"] = chosen[0].name
scene.frame_set(int(time * fps), subframe=time * fps - int(time * fps))
graph = bpy.context.evaluated_depsgraph_get()
posed = []
for o in meshes:
    evaluated = o.evaluated_get(graph)
    mesh = evaluated.to_mesh()
    posed += [list(evaluated.matrix_world @ v.co) for v in mesh.vertices]
    evaluated.to_mesh_clear()
report["posed"] = posed
# Blender ends without flushing Python's buffered stdout.
print("KLVN-BLENDER " + json.dumps(report), flush=True)

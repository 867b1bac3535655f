# Renders the art of one room: both camera plates, the sprites with their metadata, the
# camera file and a marker check image per view. Run inside Blender in background mode:
#     blender -b -noaudio --python render_room.py -- --geometry rooms.json --room 0 --out DIR
# Options: --width (largest plate, default 3840; the plates are it, a half and a quarter of
# it), --samples (plate samples), --sprite-size (512 or 256), --sprite-samples, --threads,
# --check DIR (marker images, --check-width wide).
import argparse
import json
import math
import os
import sys
import time

import bpy
from mathutils import Matrix, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import room_looks  # noqa: E402

ASPECT = 16.0 / 9.0


def parse_args():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    p = argparse.ArgumentParser()
    p.add_argument("--geometry", required=True)
    p.add_argument("--room", type=int, required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--width", type=int, default=3840)
    p.add_argument("--samples", type=int, default=160)
    p.add_argument("--sprite-size", type=int, default=512)
    p.add_argument("--sprite-samples", type=int, default=96)
    p.add_argument("--threads", type=int, default=8)
    p.add_argument("--check", default="")
    p.add_argument("--check-width", type=int, default=1920)
    p.add_argument("--keep-plates", action="store_true",
                   help="keep the plates and cameras.json of --out, render the rest again")
    return p.parse_args(argv)


def say(text):
    print("stage-art: " + text, flush=True)


# ----------------------------------------------------------------------------------------
# Scene set-up

def fresh_scene(args, width, height, samples, transparent):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.engine = "CYCLES"
    c = scene.cycles
    c.device = "CPU"
    c.samples = samples
    c.use_adaptive_sampling = True
    c.adaptive_threshold = 0.015
    c.adaptive_min_samples = min(32, samples)
    c.use_denoising = False
    c.max_bounces = 4
    c.diffuse_bounces = 2
    c.glossy_bounces = 2
    c.transmission_bounces = 2
    c.transparent_max_bounces = 8
    c.volume_bounces = 0
    c.sample_clamp_indirect = 2.0
    c.blur_glossy = 1.0
    c.caustics_reflective = False
    c.caustics_refractive = False
    c.seed = 7
    scene.render.threads_mode = "FIXED"
    scene.render.threads = args.threads
    scene.render.resolution_x = width
    scene.render.resolution_y = height
    scene.render.resolution_percentage = 100
    scene.render.pixel_aspect_x = 1.0
    scene.render.pixel_aspect_y = 1.0
    scene.render.film_transparent = transparent
    scene.render.use_persistent_data = True
    # Dither keeps the plates' dark gradients free of bands; sprites go without, so that their
    # empty pixels stay empty and compress.
    scene.render.dither_intensity = 0.0 if transparent else 1.0
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGBA" if transparent else "RGB"
    scene.render.image_settings.color_depth = "8"
    scene.unit_settings.system = "METRIC"
    world = bpy.data.worlds.new("World")
    world.use_nodes = True
    bg = world.node_tree.nodes["Background"]
    bg.inputs[0].default_value = (0.0018, 0.0020, 0.0030, 1.0)
    bg.inputs[1].default_value = 1.0
    scene.world = world
    return scene


def add_camera(scene, name, ortho, lens=30.0, ortho_scale=10.0):
    data = bpy.data.cameras.new(name)
    data.type = "ORTHO" if ortho else "PERSP"
    data.sensor_fit = "HORIZONTAL"
    data.sensor_width = 36.0
    data.sensor_height = 24.0
    data.lens = lens
    data.ortho_scale = ortho_scale
    data.clip_start = 0.1
    data.clip_end = 1000.0
    cam = bpy.data.objects.new(name, data)
    scene.collection.objects.link(cam)
    return cam


def aim(cam, position, target):
    cam.location = Vector(position)
    direction = Vector(target) - Vector(position)
    cam.rotation_mode = "QUATERNION"
    cam.rotation_quaternion = direction.to_track_quat("-Z", "Y")
    bpy.context.view_layer.update()


# ----------------------------------------------------------------------------------------
# The projection the program uses (world point to plate pixel), for the sprite metadata
# and the camera fits.

def camera_record(cam, scene, plates):
    d = cam.data
    m = cam.matrix_world.inverted()
    return {
        "type": "ORTHO" if d.type == "ORTHO" else "PERSP",
        "sensor_fit": d.sensor_fit,
        "lens_mm": d.lens,
        "sensor_width_mm": d.sensor_width,
        "sensor_height_mm": d.sensor_height,
        "shift_x": d.shift_x,
        "shift_y": d.shift_y,
        "ortho_scale": d.ortho_scale,
        "clip_start": d.clip_start,
        "pixel_aspect": [scene.render.pixel_aspect_x, scene.render.pixel_aspect_y],
        "world_to_camera": [[m[r][c] for c in range(4)] for r in range(4)],
        "resolutions": plates,
    }


def project(record, w, h, point):
    """Plate pixel of a world point, or None behind the near clip."""
    ax, ay = record["pixel_aspect"]
    aspect = ay / ax
    fit = record["sensor_fit"]
    horizontal = fit == "HORIZONTAL" or (fit not in ("HORIZONTAL", "VERTICAL") and w * ax >= h * ay)
    v = w if horizontal else h * aspect
    ortho = record["type"] == "ORTHO"
    if ortho:
        fx = v / record["ortho_scale"]
    else:
        sensor = record["sensor_height_mm"] if fit == "VERTICAL" else record["sensor_width_mm"]
        fx = v * record["lens_mm"] / sensor
    fy = fx / aspect
    cx = w / 2 - v * record["shift_x"]
    cy = h / 2 + v * record["shift_y"] / aspect
    m = record["world_to_camera"]
    p = list(point)
    xc = sum(m[0][i] * p[i] for i in range(3)) + m[0][3]
    yc = sum(m[1][i] * p[i] for i in range(3)) + m[1][3]
    depth = -(sum(m[2][i] * p[i] for i in range(3)) + m[2][3])
    if ortho:
        px, py = xc * fx, yc * fy
    else:
        if depth < record["clip_start"]:
            return None
        px, py = fx * xc / depth, fy * yc / depth
    return (px + cx, cy - py)


# ----------------------------------------------------------------------------------------
# Camera fits

def fit_stage_camera(scene, geo, look, cam, w, h):
    """Three-quarter view from behind and above the listener. For each pitch from the room's
    own upwards, the distance is the nearest at which the floor and the lower walls fit the
    frame; the first pitch at which they also fill its height wins. The lens shift centres
    them."""
    floor = [Vector(v) for v in geo["floor"]]
    ys = [v.y for v in floor]
    wall_h = min(geo["height"], look.get("frame_wall_height", 2.6))
    pts = floor + [Vector((v.x, v.y, wall_h)) for v in floor if v.y > min(ys) + 0.5]
    near_y = geo["nearLine"][0][1]
    far_y = geo["farLine"][0][1]
    target = Vector((geo["centreX"], 0.5 * (near_y + far_y) - 0.08 * (max(ys) - min(ys)), 0.4))
    cam.data.lens = look.get("lens", 28.0)
    margin = look.get("frame_margin", 0.9)

    def place(pitch, distance):
        direction = Vector((0.0, math.cos(pitch), -math.sin(pitch)))
        aim(cam, target - direction * distance, target)
        cam.data.shift_y = 0.0
        bpy.context.view_layer.update()
        rec = camera_record(cam, scene, [])
        px = [project(rec, w, h, p) for p in pts]
        return None if any(q is None for q in px) else px

    def fits(px):
        if px is None:
            return False
        x0 = min(q[0] for q in px)
        x1 = max(q[0] for q in px)
        y0 = min(q[1] for q in px)
        y1 = max(q[1] for q in px)
        return x0 >= w * (1 - margin) / 2 and x1 <= w * (1 + margin) / 2 and (y1 - y0) <= h * margin

    pitch_deg = look.get("pitch", 36.0)
    while True:
        pitch = math.radians(pitch_deg)
        lo, hi = 1.0, 400.0
        for _ in range(50):
            mid = 0.5 * (lo + hi)
            if fits(place(pitch, mid)):
                hi = mid
            else:
                lo = mid
        px = place(pitch, hi)
        y0 = min(q[1] for q in px)
        y1 = max(q[1] for q in px)
        if (y1 - y0) >= 0.8 * margin * h or pitch_deg >= 56.0:
            break
        pitch_deg += 2.0
    # Centre the content a little below the middle: the header bar overlaps the top.
    centre = 0.5 * (y0 + y1)
    cam.data.shift_y = (h * 0.53 - centre) / w
    bpy.context.view_layer.update()


def fit_plan_camera(scene, geo, cam, w, h):
    floor = geo["floor"]
    xs = [v[0] for v in floor]
    ys = [v[1] for v in floor]
    bw = max(xs) - min(xs) + 0.6
    bh = max(ys) - min(ys) + 0.6
    cam.data.type = "ORTHO"
    cam.data.ortho_scale = max(bw * 1.14, bh * 1.12 * w / h)
    cx = 0.5 * (min(xs) + max(xs))
    cy = 0.5 * (min(ys) + max(ys)) - 0.01 * bh
    cam.location = Vector((cx, cy, geo["height"] + 20.0))
    cam.rotation_mode = "XYZ"
    cam.rotation_euler = (0.0, 0.0, 0.0)
    cam.data.clip_start = 0.1
    bpy.context.view_layer.update()


# ----------------------------------------------------------------------------------------
# Rendering helpers

def render_to(scene, cam, path):
    scene.camera = cam
    scene.render.filepath = path
    bpy.ops.render.render(write_still=True)


def save_plates(scene, png_path, out_dir, stem, widths):
    """The largest plate is rendered once; the smaller ones are scaled down from it (an area
    average over whole halvings)."""
    view = scene.view_settings
    kept = (view.view_transform, view.look, view.exposure)
    # The rendered file is display-referred already: write it as it is.
    view.view_transform, view.look, view.exposure = "Standard", "None", 0.0
    s = scene.render.image_settings
    s.file_format, s.color_mode, s.quality = "JPEG", "RGB", 86
    img = bpy.data.images.load(png_path)
    w0, h0 = img.size
    plates = []
    for width in sorted(widths, reverse=True):
        height = int(round(width * h0 / w0))
        if (width, height) != tuple(img.size):
            img.scale(width, height)
        name = "%s_%d" % (stem, width)
        img.save_render(os.path.join(out_dir, name + ".jpg"), scene=scene)
        plates.append({"w": width, "h": height, "plate": name})
    bpy.data.images.remove(img)
    view.view_transform, view.look, view.exposure = kept
    s.file_format, s.color_mode = "PNG", "RGB"
    return sorted(plates, key=lambda p: p["w"])


# ----------------------------------------------------------------------------------------
# Plates

def render_plates(args, geo, look, tmp):
    widths = sorted({max(16, args.width // 4), max(16, args.width // 2), args.width})
    w = args.width
    h = int(round(w / ASPECT))
    scene = fresh_scene(args, w, h, args.samples, False)
    room_looks.build_room(scene, geo, look)
    scene.view_settings.view_transform = "Filmic"
    scene.view_settings.look = "Medium High Contrast"
    scene.view_settings.exposure = look.get("exposure", 0.0)

    stage_cam = add_camera(scene, "StageCamera", False)
    fit_stage_camera(scene, geo, look, stage_cam, w, h)
    plan_cam = add_camera(scene, "PlanCamera", True)
    fit_plan_camera(scene, geo, plan_cam, w, h)

    cameras = {}
    for word, cam in (("stage", stage_cam), ("plan", plan_cam)):
        t0 = time.time()
        raw = os.path.join(tmp, "%s_raw.png" % word)
        render_to(scene, cam, raw)
        plates = save_plates(scene, raw, args.out, "plate_" + word, widths)
        cameras[word] = camera_record(cam, scene, plates)
        say("room %d %s plate %dx%d in %.1f s" % (geo["index"], word, w, h, time.time() - t0))

    return cameras, stage_view_pitch(geo, cameras["stage"])


def stage_view_pitch(geo, record):
    """How steeply the three-quarter camera looks down at the middle of the stage: the sprites
    are seen from there."""
    m = Matrix(record["world_to_camera"])
    position = m.inverted().translation
    middle = Vector((geo["centreX"], 0.5 * (geo["nearLine"][0][1] + geo["farLine"][0][1]), 0.7))
    direction = (middle - position).normalized()
    return math.asin(max(-1.0, min(1.0, -direction.z)))


def render_checks(args, geo, look, cameras):
    """One image per view that holds nothing but a small bright marker at every floor corner
    and at both ends of both source lines: the plates' cameras at the check width."""
    if not args.check:
        return
    os.makedirs(args.check, exist_ok=True)
    w = args.check_width
    h = int(round(w / ASPECT))
    points = [tuple(v) for v in geo["floor"]]
    surface = look.get("surface_z", 0.0)
    for line in (geo["nearLine"], geo["farLine"]):
        points += [(p[0], p[1], surface) for p in line]
    for word, record in cameras.items():
        scene = fresh_scene(args, w, h, 16, False)
        scene.cycles.use_adaptive_sampling = False
        scene.render.dither_intensity = 0.0
        scene.view_settings.view_transform = "Standard"
        scene.world.node_tree.nodes["Background"].inputs[0].default_value = (0, 0, 0, 1)
        mat = room_looks.emission_material("Marker", (1, 1, 1), 1.0)
        for p in points:
            q = project(record, w, h, p)
            # Three pixels of radius, whatever the distance.
            q2 = project(record, w, h, (p[0] + 0.1, p[1], p[2]))
            ppm = math.hypot(q2[0] - q[0], q2[1] - q[1]) / 0.1
            bpy.ops.mesh.primitive_uv_sphere_add(radius=3.0 / ppm, location=p, segments=24, ring_count=12)
            bpy.context.active_object.data.materials.append(mat)
        cam = add_camera(scene, "Check", record["type"] == "ORTHO")
        cam.data.lens = record["lens_mm"]
        cam.data.ortho_scale = record["ortho_scale"]
        cam.data.shift_x = record["shift_x"]
        cam.data.shift_y = record["shift_y"]
        cam.data.clip_start = record["clip_start"]
        cam.matrix_world = Matrix(record["world_to_camera"]).inverted()
        scene.render.image_settings.color_mode = "BW"
        render_to(scene, cam, os.path.join(args.check, "room%d_%s_markers.png" % (geo["index"], word)))
    say("room %d marker images written" % geo["index"])


# ----------------------------------------------------------------------------------------
# Sprites

def sprite_camera_fit(scene, cam, objects, pitch, size, plan):
    """Points the sprite camera along the view's direction and scales it to hold the objects."""
    if plan:
        direction = Vector((0.0, 0.0, -1.0))
    else:
        direction = Vector((0.0, math.cos(pitch), -math.sin(pitch)))
    cam.data.type = "ORTHO"
    aim(cam, -direction * 30.0, (0.0, 0.0, 0.0))
    rec = camera_record(cam, scene, [])
    rec["ortho_scale"] = 1.0
    corners = []
    for ob in objects:
        for c in ob.bound_box:
            corners.append(ob.matrix_world @ Vector(c))
    px = [project(rec, size, size, p) for p in corners]
    x0 = min(q[0] for q in px); x1 = max(q[0] for q in px)
    y0 = min(q[1] for q in px); y1 = max(q[1] for q in px)
    span = max(x1 - x0, y1 - y0) / size  # metres at ortho scale 1
    cam.data.ortho_scale = span * 1.12
    # Centre the bounds: move the camera across its own plane.
    mid = Vector((0.5 * (x0 + x1) - size / 2, size / 2 - 0.5 * (y0 + y1), 0.0)) / size
    right = cam.matrix_world.to_3x3() @ Vector((1, 0, 0))
    up = cam.matrix_world.to_3x3() @ Vector((0, 1, 0))
    cam.location = cam.location + right * mid.x + up * mid.y
    bpy.context.view_layer.update()
    return camera_record(cam, scene, [])


def render_sprites(args, geo, look, stage_pitch):
    size = args.sprite_size
    entries = []
    surface = look.get("surface_z", 0.0)
    source_top = max(0.6, geo["sourceHeight"] - surface)
    ear = geo["seatFront"][2]
    scale = look.get("sprite_scale", 1.0)

    def solid_scene(samples):
        scene = fresh_scene(args, size, size, samples, True)
        scene.view_settings.view_transform = "Filmic"
        scene.view_settings.look = "Medium High Contrast"
        scene.view_settings.exposure = look.get("sprite_exposure", 0.0)
        room_looks.sprite_lights(scene)
        return scene

    def light_scene(samples):
        scene = fresh_scene(args, size, size, samples, True)
        scene.view_settings.view_transform = "Standard"
        scene.world.node_tree.nodes["Background"].inputs[1].default_value = 0.0
        return scene

    def entry(name, rec, anchor_world, height, top=None, beam=None, extra=None):
        """The metadata of one sprite, from its camera: anchor (the object's floor point), the
        top point (when the view stands it by its top), the beam's ends."""
        e = {"file": name + "_%d.png" % size}
        a = project(rec, size, size, anchor_world)
        e["anchor"] = [round(a[0], 3), round(a[1], 3)]
        e["pixelsPerMetre"] = round(size / rec["ortho_scale"], 4)
        e["objectHeightM"] = round(height, 4)
        if top is not None:
            t = project(rec, size, size, (anchor_world[0], anchor_world[1], anchor_world[2] + top))
            e["anchorTop"] = [round(t[0], 3), round(t[1], 3)]
            e["topWorldZ"] = round(top, 4)
        if beam is not None:
            b0 = project(rec, size, size, beam[0])
            b1 = project(rec, size, size, beam[1])
            e["beamBasePx"] = [round(b0[0], 3), round(b0[1], 3)]
            e["beamTopPx"] = [round(b1[0], 3), round(b1[1], 3)]
        if extra:
            e.update(extra)
        entries.append(e)

    def shoot(scene, cam, name):
        t0 = time.time()
        render_to(scene, cam, os.path.join(args.out, name + "_%d.png" % size))
        say("room %d sprite %s in %.1f s" % (geo["index"], name, time.time() - t0))

    for view, plan in (("stage", False), ("plan", True)):
        # The source body, its light and its beam share one camera.
        scene = solid_scene(args.sprite_samples)
        body = room_looks.source_body(scene, source_top, scale)
        glow = room_looks.source_glow(scene, source_top, scale, plan, stage_pitch)
        cam = add_camera(scene, "Sprite", True)
        rec = sprite_camera_fit(scene, cam, body + glow, stage_pitch, size, plan)
        for ob in glow:
            ob.hide_render = True
        shoot(scene, cam, "source_%s_off" % view)
        beam = ((0.0, 0.0, 0.02), (0.0, 0.0, source_top))
        entry("source_%s_off" % view, rec, (0.0, 0.0, 0.0), source_top, None if plan else source_top, beam)

        scene = light_scene(max(16, args.sprite_samples // 3))
        glow = room_looks.source_glow(scene, source_top, scale, plan, stage_pitch)
        cam = add_camera(scene, "Sprite", True)
        cam.matrix_world = Matrix(rec["world_to_camera"]).inverted()
        cam.data.ortho_scale = rec["ortho_scale"]
        shoot(scene, cam, "source_%s_emit" % view)
        entry("source_%s_emit" % view, rec, (0.0, 0.0, 0.0), source_top, None if plan else source_top, beam)

        scene = light_scene(max(16, args.sprite_samples // 3))
        refl = room_looks.source_reflection(scene, source_top, scale, plan, stage_pitch)
        cam = add_camera(scene, "Sprite", True)
        rrec = sprite_camera_fit(scene, cam, refl, stage_pitch, size, plan)
        shoot(scene, cam, "source_%s_reflect" % view)
        entry("source_%s_reflect" % view, rrec, (0.0, 0.0, 0.0), 0.0)

        # The listener and its three arrays share one camera too.
        scene = solid_scene(args.sprite_samples)
        # The listener's parts are drawn a little larger than life so that they read.
        groups = {kind: room_looks.listener(scene, ear, kind, 1.3 * scale)
                  for kind in ("plain", "ortf", "spaced", "xy")}
        cam = add_camera(scene, "Sprite", True)
        lrec = sprite_camera_fit(scene, cam, sum(groups.values(), []), stage_pitch, size, plan)
        for kind, name in (("plain", "listener_%s" % view), ("ortf", "listener_%s_ortf" % view),
                           ("spaced", "listener_%s_spaced" % view), ("xy", "listener_%s_xy" % view)):
            for k, obs in groups.items():
                for ob in obs:
                    ob.hide_render = (k != kind) and not ob.get("shared", False)
            shoot(scene, cam, name)
            entry(name, lrec, (0.0, 0.0, 0.0), ear, None if plan else ear)

    # The pools: soft light on the floor seen from straight above.
    for name, stretch in (("pool", 1.0), ("pool_wide", 1.8)):
        scene = light_scene(max(16, args.sprite_samples // 3))
        obs = room_looks.pool(scene, 1.0, stretch)
        cam = add_camera(scene, "Sprite", True)
        prec = sprite_camera_fit(scene, cam, obs, 0.0, size, True)
        shoot(scene, cam, name)
        entry(name, prec, (0.0, 0.0, 0.0), 0.0, extra={"poolRadiusM": 1.0, "poolGuideRadiusM": 1.0})

    with open(os.path.join(args.out, "sprites.json"), "w") as f:
        json.dump({"surfaceZ": surface, "sprites": entries}, f, indent=1)


# ----------------------------------------------------------------------------------------

def main():
    args = parse_args()
    t0 = time.time()
    with open(args.geometry) as f:
        geo = json.load(f)["rooms"][args.room]
    look = room_looks.LOOKS[args.room]
    os.makedirs(args.out, exist_ok=True)
    tmp = os.path.join(args.out, ".render")
    os.makedirs(tmp, exist_ok=True)

    if args.keep_plates:
        with open(os.path.join(args.out, "cameras.json")) as f:
            cameras = json.load(f)["cameras"]
        pitch = stage_view_pitch(geo, cameras["stage"])
    else:
        cameras, pitch = render_plates(args, geo, look, tmp)
        with open(os.path.join(args.out, "cameras.json"), "w") as f:
            json.dump({"room": args.room, "cameras": cameras}, f, indent=1)
    render_checks(args, geo, look, cameras)
    render_sprites(args, geo, look, pitch)
    style = look.get("style")
    if style:
        with open(os.path.join(args.out, "style.json"), "w") as f:
            json.dump(style, f, indent=1)

    for name in os.listdir(tmp):
        os.remove(os.path.join(tmp, name))
    os.rmdir(tmp)
    say("room %d done in %.1f s" % (args.room, time.time() - t0))


main()

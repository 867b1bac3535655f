# The look of each room and the objects of the sprites: materials, decoration and light.
# World units are metres, x across the room, y from the listener's end to the stage, z up,
# the floor polygon that of the engine's room model.
import math

import bpy
from mathutils import Matrix, Vector

LAVENDER = (0.402, 0.366, 0.723)   # 0xaba3dd in linear light
LAVENDER_HI = (0.776, 0.745, 1.0)  # 0xe4e0ff

# Per room: the frame of the three-quarter view, the light and the materials.
LOOKS = [
    {   # Tracking Room: wood floor, treated walls with diffusers
        "pitch": 37.0, "lens": 26.0, "floor": "wood", "walls": "fabric", "diffusers": True,
        "panels": True, "key": 2.2, "fill": 0.5, "exposure": 0.2,
    },
    {   # Drum Room: brick and timber, live
        "pitch": 37.0, "lens": 26.0, "floor": "wood_dark", "walls": "brick", "rug": 1.5,
        "battens": True, "key": 2.2, "fill": 0.45, "exposure": 0.2,
    },
    {   # Club: brick walls, a low stage, a bar
        "pitch": 35.0, "lens": 32.0, "floor": "concrete", "walls": "brick_dark", "stage_z": 0.3,
        "surface_z": 0.3, "stage_edge_light": True, "bar": True, "key": 2.6, "fill": 0.35,
        "exposure": 0.3,
        # A dark concrete floor: the pools carry a little more.
        "style": {"stage": {"pool": 0.82}, "plan": {"pool": 1.2}},
    },
    {   # Echo Chamber: tiles everywhere
        "pitch": 40.0, "lens": 26.0, "floor": "tiles_floor", "walls": "tiles", "key": 1.8,
        "fill": 0.5, "exposure": 0.1,
        # Glazed tiles mirror the sources more than the other floors do.
        "style": {"stage": {"reflect": 0.62}, "plan": {"reflect": 0.75}},
    },
    {   # Loft: brick, timber floor, tall windows
        "pitch": 36.0, "lens": 30.0, "floor": "wood", "walls": "brick", "windows": True,
        "rug": 2.2, "key": 2.0, "fill": 0.35, "exposure": 0.25,
    },
    {   # Concert Hall: timber and plaster, a raised stage and rows of seats
        "pitch": 34.0, "lens": 34.0, "floor": "wood_dark", "walls": "hall", "stage_z": 0.6,
        "surface_z": 0.6, "rows": True, "key": 2.8, "fill": 0.4, "exposure": 0.35,
        "frame_wall_height": 5.0, "sprite_scale": 1.6,
    },
]


# ----------------------------------------------------------------------------------------
# Materials

def _nodes(name):
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    nt = mat.node_tree
    for n in list(nt.nodes):
        nt.nodes.remove(n)
    out = nt.nodes.new("ShaderNodeOutputMaterial")
    return mat, nt, out


def principled(name, colour, roughness=0.6, metallic=0.0, coat=0.0, specular=0.4):
    mat, nt, out = _nodes(name)
    bsdf = nt.nodes.new("ShaderNodeBsdfPrincipled")
    bsdf.inputs["Base Color"].default_value = (*colour, 1.0)
    bsdf.inputs["Roughness"].default_value = roughness
    bsdf.inputs["Metallic"].default_value = metallic
    bsdf.inputs["Specular"].default_value = specular
    bsdf.inputs["Clearcoat"].default_value = coat
    nt.links.new(bsdf.outputs[0], out.inputs[0])
    return mat


def _add_emission(mat, colour, strength):
    bsdf = mat.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Emission"].default_value = (*colour, 1.0)
    bsdf.inputs["Emission Strength"].default_value = strength


def emission_material(name, colour, strength):
    mat, nt, out = _nodes(name)
    em = nt.nodes.new("ShaderNodeEmission")
    em.inputs[0].default_value = (*colour, 1.0)
    em.inputs[1].default_value = strength
    nt.links.new(em.outputs[0], out.inputs[0])
    return mat


def _plane_uv(nt, swap=False, wall=False):
    """Texture coordinates in metres on the surface: (x, y) of a floor, (along, up) of a wall."""
    tc = nt.nodes.new("ShaderNodeTexCoord")
    sep = nt.nodes.new("ShaderNodeSeparateXYZ")
    comb = nt.nodes.new("ShaderNodeCombineXYZ")
    nt.links.new(tc.outputs["Object"], sep.inputs[0])
    if wall:
        nt.links.new(sep.outputs[0], comb.inputs[0])
        nt.links.new(sep.outputs[2], comb.inputs[1])
    elif swap:
        nt.links.new(sep.outputs[1], comb.inputs[0])
        nt.links.new(sep.outputs[0], comb.inputs[1])
    else:
        nt.links.new(sep.outputs[0], comb.inputs[0])
        nt.links.new(sep.outputs[1], comb.inputs[1])
    return comb.outputs[0]


def brick_material(name, c1, c2, mortar, width, height, offset, roughness, wall=True,
                   swap=False, coat=0.0, mortar_size=0.012, bump=0.3):
    mat, nt, out = _nodes(name)
    uv = _plane_uv(nt, swap=swap, wall=wall)
    brick = nt.nodes.new("ShaderNodeTexBrick")
    brick.offset = offset
    brick.inputs["Color1"].default_value = (*c1, 1)
    brick.inputs["Color2"].default_value = (*c2, 1)
    brick.inputs["Mortar"].default_value = (*mortar, 1)
    brick.inputs["Scale"].default_value = 1.0
    brick.inputs["Mortar Size"].default_value = mortar_size
    brick.inputs["Mortar Smooth"].default_value = 0.2
    brick.inputs["Bias"].default_value = 0.0
    brick.inputs["Brick Width"].default_value = width
    brick.inputs["Row Height"].default_value = height
    nt.links.new(uv, brick.inputs["Vector"])
    noise = nt.nodes.new("ShaderNodeTexNoise")
    noise.inputs["Scale"].default_value = 6.0
    noise.inputs["Detail"].default_value = 4.0
    nt.links.new(uv, noise.inputs["Vector"])
    mix = nt.nodes.new("ShaderNodeMixRGB")
    mix.blend_type = "MULTIPLY"
    mix.inputs[0].default_value = 0.35
    nt.links.new(brick.outputs["Color"], mix.inputs[1])
    nt.links.new(noise.outputs["Color"], mix.inputs[2])
    bsdf = nt.nodes.new("ShaderNodeBsdfPrincipled")
    bsdf.inputs["Roughness"].default_value = roughness
    bsdf.inputs["Specular"].default_value = 0.35
    bsdf.inputs["Clearcoat"].default_value = coat
    bsdf.inputs["Clearcoat Roughness"].default_value = 0.15
    nt.links.new(mix.outputs[0], bsdf.inputs["Base Color"])
    bmp = nt.nodes.new("ShaderNodeBump")
    bmp.inputs["Strength"].default_value = bump
    bmp.inputs["Distance"].default_value = 0.01
    nt.links.new(brick.outputs["Fac"], bmp.inputs["Height"])
    nt.links.new(bmp.outputs[0], bsdf.inputs["Normal"])
    nt.links.new(bsdf.outputs[0], out.inputs[0])
    return mat


def noisy_material(name, c1, c2, scale, roughness, wall=False, bump=0.05):
    mat, nt, out = _nodes(name)
    uv = _plane_uv(nt, wall=wall)
    noise = nt.nodes.new("ShaderNodeTexNoise")
    noise.inputs["Scale"].default_value = scale
    noise.inputs["Detail"].default_value = 6.0
    nt.links.new(uv, noise.inputs["Vector"])
    ramp = nt.nodes.new("ShaderNodeValToRGB")
    ramp.color_ramp.elements[0].color = (*c1, 1)
    ramp.color_ramp.elements[1].color = (*c2, 1)
    nt.links.new(noise.outputs["Fac"], ramp.inputs[0])
    bsdf = nt.nodes.new("ShaderNodeBsdfPrincipled")
    bsdf.inputs["Roughness"].default_value = roughness
    bsdf.inputs["Specular"].default_value = 0.3
    nt.links.new(ramp.outputs[0], bsdf.inputs["Base Color"])
    bmp = nt.nodes.new("ShaderNodeBump")
    bmp.inputs["Strength"].default_value = bump
    nt.links.new(noise.outputs["Fac"], bmp.inputs["Height"])
    nt.links.new(bmp.outputs[0], bsdf.inputs["Normal"])
    nt.links.new(bsdf.outputs[0], out.inputs[0])
    return mat


def surface_material(kind, wall):
    if kind == "wood":
        return brick_material("Wood", (0.16, 0.085, 0.04), (0.12, 0.06, 0.03), (0.035, 0.02, 0.012),
                              1.6, 0.16, 0.37, 0.42, wall=wall, swap=not wall, coat=0.3,
                              mortar_size=0.004, bump=0.1)
    if kind == "wood_dark":
        return brick_material("WoodDark", (0.10, 0.05, 0.025), (0.075, 0.038, 0.02), (0.02, 0.012, 0.008),
                              1.4, 0.14, 0.5, 0.38, wall=wall, swap=not wall, coat=0.4,
                              mortar_size=0.004, bump=0.1)
    if kind == "brick":
        return brick_material("Brick", (0.20, 0.075, 0.045), (0.14, 0.06, 0.04), (0.16, 0.15, 0.14),
                              0.23, 0.075, 0.5, 0.85, wall=wall)
    if kind == "brick_dark":
        return brick_material("BrickDark", (0.11, 0.045, 0.032), (0.075, 0.04, 0.032), (0.09, 0.085, 0.085),
                              0.23, 0.075, 0.5, 0.85, wall=wall)
    if kind == "tiles":
        return brick_material("Tiles", (0.28, 0.32, 0.30), (0.24, 0.28, 0.27), (0.10, 0.10, 0.10),
                              0.15, 0.15, 0.0, 0.18, wall=wall, coat=0.6, mortar_size=0.006, bump=0.15)
    if kind == "tiles_floor":
        return brick_material("FloorTiles", (0.11, 0.12, 0.12), (0.09, 0.10, 0.10), (0.05, 0.05, 0.05),
                              0.3, 0.3, 0.0, 0.25, wall=wall, coat=0.5, mortar_size=0.008, bump=0.15)
    if kind == "concrete":
        return noisy_material("Concrete", (0.045, 0.045, 0.05), (0.09, 0.088, 0.09), 3.0, 0.55, wall=wall)
    if kind == "fabric":
        return noisy_material("Fabric", (0.05, 0.055, 0.075), (0.075, 0.08, 0.10), 40.0, 0.95, wall=wall,
                              bump=0.02)
    if kind == "plaster":
        return noisy_material("Plaster", (0.10, 0.095, 0.09), (0.13, 0.12, 0.115), 8.0, 0.8, wall=wall,
                              bump=0.02)
    raise ValueError(kind)


def hall_wall_material():
    """Timber panelling below, plaster above."""
    mat, nt, out = _nodes("HallWall")
    wood = surface_material("wood", True)
    plaster = surface_material("plaster", True)
    # Reuse the two node trees through group-less copies: take their BSDF outputs.
    w_bsdf = _copy_tree(wood.node_tree, nt)
    p_bsdf = _copy_tree(plaster.node_tree, nt)
    tc = nt.nodes.new("ShaderNodeTexCoord")
    sep = nt.nodes.new("ShaderNodeSeparateXYZ")
    nt.links.new(tc.outputs["Object"], sep.inputs[0])
    step = nt.nodes.new("ShaderNodeMath")
    step.operation = "GREATER_THAN"
    step.inputs[1].default_value = 5.5
    nt.links.new(sep.outputs[2], step.inputs[0])
    mix = nt.nodes.new("ShaderNodeMixShader")
    nt.links.new(step.outputs[0], mix.inputs[0])
    nt.links.new(w_bsdf, mix.inputs[1])
    nt.links.new(p_bsdf, mix.inputs[2])
    nt.links.new(mix.outputs[0], out.inputs[0])
    return mat


def _copy_tree(src, dst):
    mapping = {}
    for n in src.nodes:
        if n.bl_idname == "ShaderNodeOutputMaterial":
            continue
        m = dst.nodes.new(n.bl_idname)
        for attr in ("offset", "blend_type", "operation"):
            if hasattr(n, attr):
                try:
                    setattr(m, attr, getattr(n, attr))
                except (AttributeError, TypeError):
                    pass
        if n.bl_idname == "ShaderNodeValToRGB":
            for i, el in enumerate(n.color_ramp.elements):
                m.color_ramp.elements[i].color = el.color
                m.color_ramp.elements[i].position = el.position
        for i, inp in enumerate(n.inputs):
            if hasattr(inp, "default_value"):
                try:
                    m.inputs[i].default_value = inp.default_value
                except (AttributeError, TypeError):
                    pass
        mapping[n.name] = m
    result = None
    for link in src.links:
        if link.to_node.bl_idname == "ShaderNodeOutputMaterial":
            result = mapping[link.from_node.name].outputs[link.from_socket.name]
            continue
        a = mapping[link.from_node.name]
        b = mapping[link.to_node.name]
        out_i = list(link.from_node.outputs).index(link.from_socket)
        in_i = list(link.to_node.inputs).index(link.to_socket)
        dst.links.new(a.outputs[out_i], b.inputs[in_i])
    return result


# ----------------------------------------------------------------------------------------
# Geometry helpers

def mesh_object(scene, name, verts, faces, mat=None, location=(0, 0, 0)):
    me = bpy.data.meshes.new(name)
    me.from_pydata(verts, [], faces)
    me.update()
    ob = bpy.data.objects.new(name, me)
    ob.location = location
    scene.collection.objects.link(ob)
    if mat is not None:
        me.materials.append(mat)
    return ob


def box(scene, name, size, location, mat, rotation_z=0.0):
    sx, sy, sz = size
    v = [(x, y, z) for z in (0, sz) for y in (0, sy) for x in (0, sx)]
    f = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    ob = mesh_object(scene, name, v, f, mat)
    ob.location = location
    ob.rotation_euler = (0, 0, rotation_z)
    return ob


def boxes_mesh(scene, name, boxes, mat):
    """Many boxes in one mesh: each (x0, y0, z0, x1, y1, z1)."""
    verts, faces = [], []
    for (x0, y0, z0, x1, y1, z1) in boxes:
        b = len(verts)
        verts += [(x, y, z) for z in (z0, z1) for y in (y0, y1) for x in (x0, x1)]
        faces += [(b + a, b + c, b + d, b + e) for a, c, d, e in
                  [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]]
    return mesh_object(scene, name, verts, faces, mat)


def clip_above(poly, y0):
    """The part of a plan polygon with y >= y0."""
    out = []
    n = len(poly)
    for i in range(n):
        a, b = poly[i], poly[(i + 1) % n]
        ina, inb = a[1] >= y0, b[1] >= y0
        if ina:
            out.append(a)
        if ina != inb:
            t = (y0 - a[1]) / (b[1] - a[1])
            out.append((a[0] + t * (b[0] - a[0]), y0))
    return out


def x_range(poly, y):
    xs = []
    n = len(poly)
    for i in range(n):
        a, b = poly[i], poly[(i + 1) % n]
        if min(a[1], b[1]) <= y <= max(a[1], b[1]) and abs(b[1] - a[1]) > 1e-9:
            xs.append(a[0] + (y - a[1]) / (b[1] - a[1]) * (b[0] - a[0]))
    return (min(xs), max(xs)) if xs else (0.0, 0.0)


def prism(scene, name, poly, z0, z1, mat):
    n = len(poly)
    verts = [(x, y, z0) for x, y in poly] + [(x, y, z1) for x, y in poly]
    faces = [tuple(range(n - 1, -1, -1)), tuple(range(n, 2 * n))]
    faces += [(i, (i + 1) % n, n + (i + 1) % n, n + i) for i in range(n)]
    return mesh_object(scene, name, verts, faces, mat)


# ----------------------------------------------------------------------------------------
# The room

def build_room(scene, geo, look):
    poly = [(v[0], v[1]) for v in geo["floor"]]
    height = geo["height"]
    n = len(poly)
    ys = [p[1] for p in poly]
    xs = [p[0] for p in poly]
    size = max(max(xs) - min(xs), max(ys) - min(ys))
    thick = 0.25 + 0.01 * size

    floor_mat = surface_material(look["floor"], False)
    mesh_object(scene, "Floor", [(x, y, 0.0) for x, y in poly], [tuple(range(n))], floor_mat)

    if look["walls"] == "hall":
        wall_mat = hall_wall_material()
    else:
        wall_mat = surface_material(look["walls"], True)
    cap_mat = principled("WallCap", (0.08, 0.078, 0.1), 0.7)
    _add_emission(cap_mat, LAVENDER, 0.06)
    for i in range(n):
        a, b = Vector((*poly[i], 0)), Vector((*poly[(i + 1) % n], 0))
        along = b - a
        length = along.length
        near_edge = max(a.y, b.y) <= min(ys) + 0.01
        h = 0.06 if near_edge else height
        # The plan runs counter-clockwise: the outside lies to the right of each edge.
        angle = math.atan2(along.y, along.x)
        ob = box(scene, "Wall%d" % i, (length + 2 * thick, thick, h),
                 (0, 0, 0), wall_mat, angle)
        ob.location = a + Matrix.Rotation(angle, 3, "Z") @ Vector((-thick, -thick, 0))
        top = box(scene, "WallCap%d" % i, (length + 2 * thick, thick, 0.02), (0, 0, 0), cap_mat, angle)
        top.location = ob.location + Vector((0, 0, h))

    stage_z = look.get("stage_z", 0.0)
    near_y = geo["nearLine"][0][1]
    far_y = geo["farLine"][0][1]
    if stage_z > 0:
        front = near_y - 0.9 - 0.03 * size
        stage_poly = clip_above(poly, front)
        prism(scene, "Stage", stage_poly, 0.0, stage_z, surface_material("wood_dark", False))
        if look.get("stage_edge_light"):
            x0, x1 = x_range(poly, front)
            strip = emission_material("EdgeLight", LAVENDER, 1.2)
            box(scene, "StageEdge", (x1 - x0, 0.02, 0.025), (x0, front - 0.021, stage_z - 0.06), strip)

    # The two source lines, marked on the surface the sources stand on.
    tape = principled("Tape", (0.30, 0.28, 0.45), 0.6)
    em_tape = emission_material("TapeGlow", LAVENDER, 0.6)
    width = 0.025 + 0.0012 * size
    for k, line in enumerate((geo["nearLine"], geo["farLine"])):
        (x0, y0, _), (x1, _, _) = line
        box(scene, "Line%d" % k, (x1 - x0, width, 0.004), (x0, y0 - width / 2, stage_z + 0.001), tape)
        for x in (x0, x1):
            box(scene, "Tick%d" % k, (width, 0.3 + 0.01 * size, 0.005),
                (x - width / 2, y0 - 0.15 - 0.005 * size, stage_z + 0.001), em_tape)

    cx = geo["centreX"]
    if look.get("rug"):
        r = look["rug"]
        bpy.ops.mesh.primitive_cylinder_add(radius=r, depth=0.012, vertices=96,
                                            location=(cx, 0.5 * (near_y + far_y), 0.006))
        rug = bpy.context.active_object
        rug.data.materials.append(noisy_material("Rug", (0.075, 0.045, 0.04), (0.11, 0.07, 0.06), 60.0, 1.0))

    if look.get("diffusers"):
        _diffusers(scene, poly, height)
    if look.get("panels"):
        _side_panels(scene, poly, height)
    if look.get("battens"):
        _battens(scene, poly, height)
    if look.get("bar"):
        _bar(scene, poly)
    if look.get("windows"):
        _windows(scene, poly, height)
    if look.get("rows"):
        _rows(scene, poly, geo, stage_z)

    _lights(scene, poly, geo, look, height, stage_z)


def _diffusers(scene, poly, height):
    """Wooden blocks of stepped depth on the far wall."""
    y = max(p[1] for p in poly)
    x0, x1 = x_range(poly, y - 0.01)
    mat = surface_material("wood", True)
    cells = []
    cols, rows = 21, 9
    w = (x1 - x0 - 2.0) / cols
    hgt = min(1.8, height * 0.5) / rows
    for i in range(cols):
        for j in range(rows):
            depth = 0.04 + 0.035 * (((i * i + j * 3) % 7))
            bx = x0 + 1.0 + i * w
            bz = 0.9 + j * hgt
            cells.append((bx + 0.004, y - depth, bz + 0.004, bx + w - 0.004, y, bz + hgt - 0.004))
    boxes_mesh(scene, "Diffusers", cells, mat)


def _side_panels(scene, poly, height):
    mat = noisy_material("Panel", (0.09, 0.09, 0.12), (0.11, 0.11, 0.14), 30.0, 0.95)
    x_lo = min(p[0] for p in poly)
    x_hi = max(p[0] for p in poly)
    y_hi = max(p[1] for p in poly)
    cells = []
    for k in range(4):
        y = 1.5 + k * (y_hi - 3.0) / 4
        cells.append((x_lo, y, 0.6, x_lo + 0.1, y + 1.2, min(height - 0.4, 2.6)))
        cells.append((x_hi - 0.1, y, 0.6, x_hi, y + 1.2, min(height - 0.4, 2.6)))
    boxes_mesh(scene, "Panels", cells, mat)


def _battens(scene, poly, height):
    mat = surface_material("wood", True)
    x_lo = min(p[0] for p in poly)
    x_hi = max(p[0] for p in poly)
    y_hi = max(p[1] for p in poly)
    cells = []
    for k in range(14):
        x = x_lo + 0.4 + k * (x_hi - x_lo - 0.8) / 13
        cells.append((x - 0.03, y_hi - 0.08, 0.0, x + 0.03, y_hi, height))
    boxes_mesh(scene, "Battens", cells, mat)


def _bar(scene, poly):
    x_hi = max(p[0] for p in poly)
    top = principled("BarTop", (0.02, 0.02, 0.025), 0.2, coat=0.8)
    front = surface_material("wood_dark", True)
    boxes_mesh(scene, "Bar", [(x_hi - 0.75, 2.0, 0.0, x_hi - 0.05, 9.0, 1.05)], front)
    boxes_mesh(scene, "BarTop", [(x_hi - 0.85, 1.95, 1.05, x_hi - 0.02, 9.05, 1.1)], top)
    glow = emission_material("BarGlow", (0.9, 0.6, 0.35), 0.25)
    boxes_mesh(scene, "BarLight", [(x_hi - 0.2, 2.0, 1.1, x_hi - 0.16, 9.0, 1.12)], glow)


def _windows(scene, poly, height):
    x_lo = min(p[0] for p in poly)
    x_hi = max(p[0] for p in poly)
    y_hi = max(p[1] for p in poly)
    pane = emission_material("Night", (0.12, 0.16, 0.38), 0.8)
    frame = principled("Frame", (0.02, 0.02, 0.022), 0.5, metallic=0.6)
    panes, frames = [], []
    for k in range(4):
        y0 = 2.0 + k * (y_hi - 4.0) / 4 + 0.4
        y1 = y0 + (y_hi - 4.0) / 4 - 0.8
        for x, s in ((x_lo, 1), (x_hi, -1)):
            xa, xb = sorted((x + s * 0.005, x + s * 0.02))
            panes.append((xa, y0, 0.7, xb, y1, height - 0.6))
            fa, fb = sorted((x + s * 0.02, x + s * 0.07))
            for t in range(4):
                yy = y0 + t * (y1 - y0) / 3
                frames.append((fa, yy - 0.03, 0.7, fb, yy + 0.03, height - 0.6))
            for zz in (0.7, 0.7 + (height - 1.3) / 3, 0.7 + 2 * (height - 1.3) / 3, height - 0.6):
                frames.append((fa, y0, zz - 0.03, fb, y1, zz + 0.03))
    boxes_mesh(scene, "Panes", panes, pane)
    boxes_mesh(scene, "Frames", frames, frame)


def _rows(scene, poly, geo, stage_z):
    seat = principled("Seat", (0.10, 0.028, 0.035), 0.9)
    front = geo["nearLine"][0][1] - 0.9 - 0.03 * 38.0
    cells = []
    y = front - 3.0
    while y > 4.0:
        x0, x1 = x_range(poly, y)
        x0 += 1.4
        x1 -= 1.4
        cx = geo["centreX"]
        x = x0
        while x + 0.5 < x1:
            if abs(x + 0.25 - cx) > 0.9:
                cells.append((x, y - 0.5, 0.0, x + 0.5, y, 0.45))
                cells.append((x, y - 0.08, 0.45, x + 0.5, y, 0.95))
            x += 0.56
        y -= 1.05
    boxes_mesh(scene, "Seats", cells, seat)


def _area_light(scene, name, size_x, size_y, location, colour, power):
    data = bpy.data.lights.new(name, "AREA")
    data.shape = "RECTANGLE"
    data.size = size_x
    data.size_y = size_y
    data.color = colour
    data.energy = power
    ob = bpy.data.objects.new(name, data)
    ob.location = location
    ob.visible_camera = False
    scene.collection.objects.link(ob)
    return ob


def _lights(scene, poly, geo, look, height, stage_z):
    xs = [p[0] for p in poly]
    ys = [p[1] for p in poly]
    near_y = geo["nearLine"][0][1]
    far_y = geo["farLine"][0][1]
    half = geo["halfWidth"]
    cx = geo["centreX"]
    # Over the stage: a warm, soft key.
    sx, sy = 2 * half + 1.0, far_y - near_y + 2.0
    z = min(height - 0.05, stage_z + 3.2 + 0.15 * height)
    _area_light(scene, "Key", sx, sy, (cx, 0.5 * (near_y + far_y), z), (1.0, 0.88, 0.76),
                look["key"] * sx * sy * (1.0 + 0.08 * z * z))
    # Over the whole room: a dim, cool fill.
    fx, fy = max(xs) - min(xs), max(ys) - min(ys)
    fz = min(height - 0.05, 5.0)
    _area_light(scene, "Fill", fx * 0.9, fy * 0.9,
                (0.5 * (min(xs) + max(xs)), 0.5 * (min(ys) + max(ys)), fz),
                (0.72, 0.70, 1.0), look["fill"] * fx * fy * (1.0 + 0.08 * fz * fz))


# ----------------------------------------------------------------------------------------
# Sprite objects

def sprite_lights(scene):
    _area_light(scene, "SpriteKey", 3.0, 3.0, (-3.0, -4.0, 5.0), (1.0, 0.93, 0.86), 900.0)
    key = scene.objects["SpriteKey"]
    key.rotation_mode = "QUATERNION"
    key.rotation_quaternion = (Vector((0, 0, 0.8)) - key.location).to_track_quat("-Z", "Y")
    _area_light(scene, "SpriteRim", 2.0, 2.0, (2.5, 3.5, 3.5), LAVENDER_HI, 500.0)
    rim = scene.objects["SpriteRim"]
    rim.rotation_mode = "QUATERNION"
    rim.rotation_quaternion = (Vector((0, 0, 0.8)) - rim.location).to_track_quat("-Z", "Y")
    scene.world.node_tree.nodes["Background"].inputs[0].default_value = (0.02, 0.02, 0.028, 1)


def _cylinder(radius, depth, location, mat, vertices=48, rotation=(0, 0, 0)):
    bpy.ops.mesh.primitive_cylinder_add(radius=radius, depth=depth, vertices=vertices,
                                        location=location, rotation=rotation)
    ob = bpy.context.active_object
    ob.data.materials.append(mat)
    bpy.ops.object.shade_smooth()
    return ob


def _sphere(radius, location, mat):
    bpy.ops.mesh.primitive_uv_sphere_add(radius=radius, location=location, segments=48, ring_count=24)
    ob = bpy.context.active_object
    ob.data.materials.append(mat)
    bpy.ops.object.shade_smooth()
    return ob


def source_body(scene, top, s):
    metal = principled("Stand", (0.03, 0.03, 0.035), 0.35, metallic=0.85)
    glass = principled("Orb", (0.05, 0.048, 0.07), 0.12, coat=1.0, specular=0.6)
    ring = principled("Ring", LAVENDER, 0.3, metallic=0.7)
    r = 0.13 * s
    obs = [
        # A small foot: the body stands on its lowest row, which must lie at its floor point.
        _cylinder(0.06 * s, 0.035 * s, (0, 0, 0.0175 * s), metal),
        _cylinder(0.016 * s, top - r, (0, 0, 0.5 * (top - r)), metal, 24),
        _cylinder(0.05 * s, 0.05 * s, (0, 0, top - r - 0.01 * s), metal),
        _sphere(r, (0, 0, top), glass),
    ]
    bpy.ops.mesh.primitive_torus_add(major_radius=r * 1.02, minor_radius=0.01 * s, location=(0, 0, top))
    t = bpy.context.active_object
    t.data.materials.append(ring)
    obs.append(t)
    return obs


def _soft_light_material(name, strength, power, ring=None):
    """Light on a transparent film, fading from the middle of the object's own plane."""
    mat, nt, out = _nodes(name)
    tc = nt.nodes.new("ShaderNodeTexCoord")
    sep = nt.nodes.new("ShaderNodeSeparateXYZ")
    nt.links.new(tc.outputs["Object"], sep.inputs[0])
    comb = nt.nodes.new("ShaderNodeCombineXYZ")
    nt.links.new(sep.outputs[0], comb.inputs[0])
    nt.links.new(sep.outputs[1], comb.inputs[1])
    length = nt.nodes.new("ShaderNodeVectorMath")
    length.operation = "LENGTH"
    nt.links.new(comb.outputs[0], length.inputs[0])
    dist = length.outputs["Value"]
    if ring is not None:
        # Distance from a ring of radius ring[0], normalised by its half-width ring[1].
        sub = nt.nodes.new("ShaderNodeMath")
        sub.operation = "SUBTRACT"
        sub.inputs[1].default_value = ring[0]
        nt.links.new(dist, sub.inputs[0])
        ab = nt.nodes.new("ShaderNodeMath")
        ab.operation = "ABSOLUTE"
        nt.links.new(sub.outputs[0], ab.inputs[0])
        div = nt.nodes.new("ShaderNodeMath")
        div.operation = "DIVIDE"
        div.inputs[1].default_value = ring[1]
        nt.links.new(ab.outputs[0], div.inputs[0])
        dist = div.outputs[0]
    inv = nt.nodes.new("ShaderNodeMath")
    inv.operation = "SUBTRACT"
    inv.use_clamp = True
    inv.inputs[0].default_value = 1.0
    nt.links.new(dist, inv.inputs[1])
    pw = nt.nodes.new("ShaderNodeMath")
    pw.operation = "POWER"
    pw.inputs[1].default_value = power
    nt.links.new(inv.outputs[0], pw.inputs[0])
    _light_on_film(nt, out, pw.outputs[0], strength, clamp=True)
    mat.blend_method = "BLEND"
    return mat


def _light_on_film(nt, out, amount, strength, clamp=False):
    """White emission over a transparent film, by amount x strength: coverage carries the
    light, the colour stays white."""
    mul = nt.nodes.new("ShaderNodeMath")
    mul.operation = "MULTIPLY"
    mul.use_clamp = clamp
    mul.inputs[1].default_value = strength
    nt.links.new(amount, mul.inputs[0])
    em = nt.nodes.new("ShaderNodeEmission")
    em.inputs[0].default_value = (1, 1, 1, 1)
    em.inputs[1].default_value = 1.0
    tr = nt.nodes.new("ShaderNodeBsdfTransparent")
    mix = nt.nodes.new("ShaderNodeMixShader")
    nt.links.new(mul.outputs[0], mix.inputs[0])
    nt.links.new(tr.outputs[0], mix.inputs[1])
    nt.links.new(em.outputs[0], mix.inputs[2])
    nt.links.new(mix.outputs[0], out.inputs[0])


def _billboard(scene, name, half_x, half_y, location, facing, mat):
    """A plane spanning -1..1 in its own x and y, scaled, turned to face the camera."""
    ob = mesh_object(scene, name, [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)], [(0, 1, 2, 3)], mat)
    ob.location = location
    ob.scale = (half_x, half_y, 1.0)
    ob.rotation_mode = "QUATERNION"
    ob.rotation_quaternion = facing
    return ob


def _view_facing(plan, pitch):
    if plan:
        return Vector((0, 0, 1)).to_track_quat("Z", "Y")
    to_camera = -Vector((0.0, math.cos(pitch), -math.sin(pitch)))
    return to_camera.to_track_quat("Z", "Y")


def source_glow(scene, top, s, plan, pitch):
    r = 0.13 * s
    core = _sphere(r * 0.92, (0, 0, top), emission_material("Core", (1, 1, 1), 4.0))
    halo = _billboard(scene, "Halo", 0.55 * s, 0.55 * s, (0, 0, top), _view_facing(plan, pitch),
                      _soft_light_material("HaloLight", 0.75, 2.6))
    obs = [core, halo]
    if not plan:
        # The beam: a faint cone of light from the body down to the floor.
        beam_mat = _beam_material(top)
        bpy.ops.mesh.primitive_cone_add(radius1=0.3 * s, radius2=0.04 * s, depth=top - r,
                                        vertices=64, location=(0, 0, 0.5 * (top - r)), end_fill_type="NOTHING")
        cone = bpy.context.active_object
        cone.data.materials.append(beam_mat)
        bpy.ops.object.shade_smooth()
        obs.append(cone)
    return obs


def _beam_material(top):
    mat, nt, out = _nodes("Beam")
    tc = nt.nodes.new("ShaderNodeTexCoord")
    sep = nt.nodes.new("ShaderNodeSeparateXYZ")
    nt.links.new(tc.outputs["Generated"], sep.inputs[0])
    pw = nt.nodes.new("ShaderNodeMath")
    pw.operation = "POWER"
    pw.inputs[1].default_value = 1.6
    nt.links.new(sep.outputs[2], pw.inputs[0])
    _light_on_film(nt, out, pw.outputs[0], 0.16)
    return mat


def source_reflection(scene, top, s, plan, pitch):
    if plan:
        mat = _soft_light_material("ReflectRing", 0.8, 1.8, ring=(0.42 * s, 0.16 * s))
        ob = mesh_object(scene, "Ring", [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)], [(0, 1, 2, 3)], mat)
        ob.scale = (0.62 * s, 0.62 * s, 1.0)
        # The ring's radius is in the plane's own units; undo the scale for the shader.
        for node in mat.node_tree.nodes:
            if node.bl_idname == "ShaderNodeMath" and node.operation == "SUBTRACT" and not node.use_clamp:
                node.inputs[1].default_value = 0.42 / 0.62
            if node.bl_idname == "ShaderNodeMath" and node.operation == "DIVIDE":
                node.inputs[1].default_value = 0.16 / 0.62
        return [ob]
    # The body mirrored in a glossy floor: a soft streak below the floor point.
    mat = _soft_light_material("Streak", 0.55, 2.0)
    ob = _billboard(scene, "Streak", 0.22 * s, 0.5 * top, (0, 0, -0.5 * top), _view_facing(False, pitch), mat)
    return [ob]


def listener(scene, ear, kind, s):
    metal = principled("ListenerStand", (0.035, 0.035, 0.04), 0.35, metallic=0.85)
    body = principled("MicBody", (0.55, 0.55, 0.6), 0.3, metallic=0.9)
    grille = principled("MicGrille", (0.08, 0.08, 0.1), 0.5, metallic=0.6)
    accent = principled("MicAccent", LAVENDER, 0.3, metallic=0.5)
    obs = []
    if kind == "plain":
        # The stand is shared by every variant.
        for i in range(3):
            a = 2 * math.pi * i / 3 + math.pi / 2
            leg = _cylinder(0.012 * s, 0.5 * s, (0.16 * s * math.cos(a), 0.16 * s * math.sin(a), 0.17 * s),
                            metal, 16, rotation=(0, 0, 0))
            leg.rotation_euler = Matrix.Rotation(a, 3, "Z").to_euler()
            leg.rotation_euler.rotate_axis("Y", math.radians(-55))
            leg.location = (0.16 * s * math.cos(a), 0.16 * s * math.sin(a), 0.12 * s)
            leg["shared"] = True
            obs.append(leg)
        pole_length = ear - 0.19 * s
        pole = _cylinder(0.014 * s, pole_length, (0, 0, 0.15 * s + 0.5 * pole_length), metal, 24)
        pole["shared"] = True
        obs.append(pole)
        obs.append(_sphere(0.1 * s, (0, 0, ear), principled("Head", (0.07, 0.065, 0.09), 0.5)))
        return obs

    def mic(position, yaw):
        """A small pencil microphone pointing along +y turned by yaw (radians)."""
        length = 0.2 * s
        d = Matrix.Rotation(yaw, 3, "Z") @ Vector((0, 1, 0))
        rot = d.to_track_quat("Z", "Y").to_euler()
        centre = Vector(position) + d * (length * 0.3)
        m = _cylinder(0.02 * s, length, centre, body, 24)
        m.rotation_euler = rot
        g = _cylinder(0.021 * s, 0.05 * s, centre + d * (length * 0.45), grille, 24)
        g.rotation_euler = rot
        a = _cylinder(0.0215 * s, 0.008 * s, centre + d * (length * 0.3), accent, 24)
        a.rotation_euler = rot
        return [m, g, a]

    z = ear
    if kind == "ortf":
        bar = _cylinder(0.012 * s, 0.3 * s, (0, 0, z - 0.03 * s), metal, 16, rotation=(0, math.pi / 2, 0))
        obs.append(bar)
        obs += mic((-0.085 * s * 1.4, 0, z), math.radians(55))
        obs += mic((0.085 * s * 1.4, 0, z), math.radians(-55))
    elif kind == "spaced":
        bar = _cylinder(0.012 * s, 0.8 * s, (0, 0, z - 0.03 * s), metal, 16, rotation=(0, math.pi / 2, 0))
        obs.append(bar)
        obs += mic((-0.38 * s, 0, z), 0.0)
        obs += mic((0.38 * s, 0, z), 0.0)
    else:
        bar = _cylinder(0.012 * s, 0.12 * s, (0, 0, z - 0.03 * s), metal, 16, rotation=(0, math.pi / 2, 0))
        obs.append(bar)
        obs += mic((0, 0, z + 0.012 * s), math.radians(45))
        obs += mic((0, 0, z - 0.012 * s), math.radians(-45))
    return obs


def pool(scene, radius, stretch):
    mat = _soft_light_material("Pool", 0.9, 1.7)
    ob = mesh_object(scene, "Pool", [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)], [(0, 1, 2, 3)], mat)
    ob.scale = (radius * stretch, radius, 1.0)
    bpy.context.view_layer.update()
    return [ob]

#!/usr/bin/env python3
"""The game's stages, written as ground profiles, and the Tiled maps made from them.

Run it after changing a stage: it rewrites every <name>.json beside it. The maps are ordinary
Tiled JSON maps (CSV tile layers, one embedded tileset whose tiles name their sprite in their
type), so they can be opened and polished in the Tiled editor afterwards.

A stage is 12 rows high and at least 40 columns wide. Ground heights count solid rows from the
bottom (0 = a pit); the glimmet jumps about 3.5 rows high and 5 columns far at the default speed.
"""
import json
import os

ROWS = 12
SUFFIXES = ["TopLeft", "Top", "TopRight", "Left", "Fill", "Right", "BottomLeft", "Bottom",
            "BottomRight", "TopSingle", "Single", "Column", "ColumnBottom", "InnerTopLeft",
            "InnerTopRight", "InnerBottomLeft", "InnerBottomRight", "PlatformLeft", "Platform",
            "PlatformRight", "PlatformSingle"]
FAMILIES = ["Ground", "Hard"]
KINDS = [f"Tiles_{f}_{s}" for f in FAMILIES for s in SUFFIXES]
GID = {k: i + 1 for i, k in enumerate(KINDS)}


def profile(segments):
    """[(columns, height), ...] -> one height per column."""
    heights = []
    for cols, h in segments:
        heights += [h] * cols
    return heights


def solid_grid(heights, platforms):
    grid = [[False] * len(heights) for _ in range(ROWS)]  # grid[row from bottom][col]
    for x, h in enumerate(heights):
        for r in range(h):
            grid[r][x] = True
    for x0, width, row in platforms:
        for x in range(x0, x0 + width):
            grid[row][x] = True
    return grid


def tile_kind(grid, x, r, family):
    w = len(grid[0])
    s = lambda xx, rr: 0 <= xx < w and 0 <= rr < ROWS and grid[rr][xx]
    edge = lambda xx, rr: xx < 0 or xx >= w or s(xx, rr)  # the map's sides continue the ground
    up, down = s(x, r + 1), (r == 0 or s(x, r - 1))
    left, right = edge(x - 1, r), edge(x + 1, r)
    if not up and not down:
        name = ("PlatformSingle" if not left and not right else
                "PlatformLeft" if not left else "PlatformRight" if not right else "Platform")
    elif not up:
        name = ("TopSingle" if not left and not right else
                "TopLeft" if not left else "TopRight" if not right else "Top")
    elif not down:
        name = ("ColumnBottom" if not left and not right else
                "BottomLeft" if not left else "BottomRight" if not right else "Bottom")
    else:
        if not left and not right:
            name = "Column"
        elif not left:
            name = "Left"
        elif not right:
            name = "Right"
        elif not s(x - 1, r + 1) and s(x, r + 1):
            name = "InnerTopLeft"
        elif not s(x + 1, r + 1) and s(x, r + 1):
            name = "InnerTopRight"
        else:
            name = "Fill"
    return f"Tiles_{family}_{name}"


def write_stage(name, difficulty, family, segments, platforms=(), drops=(), decor=(), steps=(),
                trigger=True):
    """drops: (column, row, points, power[, step]); steps: (column, step) tutorial zones, one
    column wide, from the ground there up to the top. trigger=False leaves out the stage
    trigger (the tutorial's maps are laid once, by the start stages)."""
    heights = profile(segments)
    width = len(heights)
    assert width >= 40, f"{name}: {width} columns, a stage needs at least 40"
    grid = solid_grid(heights, platforms)
    data = []
    for row_from_top in range(ROWS):
        r = ROWS - 1 - row_from_top
        for x in range(width):
            data.append(GID[tile_kind(grid, x, r, family)] if grid[r][x] else 0)
    decor_data = [0] * (width * ROWS)
    for x, r, kind in decor:
        decor_data[(ROWS - 1 - r) * width + x] = GID[f"Tiles_{family}_{kind}"]

    # One trigger in the last column: it enters the zone (and brings the next stage) just before
    # the stage's end comes into view, and leaves it once the whole stage is behind the view.
    objects = []
    if trigger:
        objects.append({"id": 1, "name": "load", "type": "StageTrigger", "x": (width - 1) * 16, "y": 0,
                        "width": 16, "height": ROWS * 16, "rotation": 0, "visible": True})
    for i, (x, r, points, power, *step) in enumerate(drops):
        properties = [{"name": "points", "type": "int", "value": points},
                      {"name": "power", "type": "int", "value": power}]
        if step:
            properties.append({"name": "step", "type": "string", "value": step[0]})
        objects.append({
            "id": i + 2, "name": "", "type": "WaterDrop", "point": True,
            "x": x * 16 + 8, "y": (ROWS - 1 - r) * 16 + 8, "width": 0, "height": 0,
            "rotation": 0, "visible": True, "properties": properties})
    for i, (x, step) in enumerate(steps):
        ground = heights[x]
        assert ground > 0, f"{name}: the {step} step at column {x} stands over a pit"
        assert all(h == ground for h in heights[max(0, x - 1):x + 1]), \
            f"{name}: the {step} step at column {x} is not on flat ground"
        objects.append({
            "id": len(drops) + i + 2, "name": step, "type": "TutorialZone",
            "x": x * 16, "y": 0, "width": 16, "height": (ROWS - ground) * 16,
            "rotation": 0, "visible": True,
            "properties": [{"name": "step", "type": "string", "value": step}]})
    tiles = [{"id": GID[k] - 1, "type": k} for k in KINDS]
    doc = {
        "type": "map", "version": "1.8", "tiledversion": "1.8.2", "orientation": "orthogonal",
        "renderorder": "right-down", "infinite": False, "width": width, "height": ROWS,
        "tilewidth": 16, "tileheight": 16, "compressionlevel": -1,
        "nextlayerid": 4, "nextobjectid": max(o["id"] for o in objects) + 1,
        "properties": [{"name": "difficulty", "type": "string", "value": difficulty}],
        "tilesets": [{"firstgid": 1, "name": "level_tiles", "tilewidth": 16, "tileheight": 16,
                      "tilecount": len(KINDS), "columns": len(SUFFIXES), "margin": 0,
                      "spacing": 0, "image": "../art/tiles.png",
                      "imagewidth": 16 * len(SUFFIXES), "imageheight": 16 * len(FAMILIES),
                      "tiles": tiles}],
        "layers": [
            {"id": 1, "name": "Decor", "type": "tilelayer", "width": width, "height": ROWS,
             "x": 0, "y": 0, "opacity": 1, "visible": True, "data": decor_data},
            {"id": 2, "name": "Solid", "type": "tilelayer", "width": width, "height": ROWS,
             "x": 0, "y": 0, "opacity": 1, "visible": True, "data": data,
             "properties": [{"name": "solid", "type": "bool", "value": True}]},
            {"id": 3, "name": "Objects", "type": "objectgroup", "draworder": "index",
             "x": 0, "y": 0, "opacity": 1, "visible": True, "objects": objects},
        ],
    }
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".json")
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


G = 3  # the usual ground height
D, B = (10, 1), (50, 3)  # a drop and a big drop: (points, power)


def drop(x, r, kind=D):
    return (x, r, kind[0], kind[1])


def arc(x0, gap, ground, kind=D):
    """Three drops along the jump over a gap that starts at column x0."""
    mid = x0 + gap // 2
    return [drop(mid - 1, ground + 2, kind), drop(mid, ground + 3, kind),
            drop(mid + 1, ground + 2, kind)]


# --- start stages: flat runway, then the first small steps and gaps ------------------------
write_stage("start_01", "Flat", "Ground", [(40, G)],
            drops=[drop(x, G) for x in (20, 23, 26, 29)])
write_stage("start_02", "Flat", "Ground", [(14, G), (2, 0), (12, G), (2, 0), (10, G)],
            drops=arc(14, 2, G) + arc(28, 2, G))
write_stage("start_03", "Flat", "Ground", [(10, G), (8, G + 1), (6, G), (3, 0), (9, G), (4, G + 1)],
            drops=[drop(12, G + 2), drop(15, G + 2)] + arc(24, 3, G) + [drop(37, G + 2)])
write_stage("default", "Flat", "Ground", [(40, G)],
            drops=[drop(x, G) for x in (10, 20, 30)])

# --- easy: gaps of 2-3, steps of one or two rows, drops that show the way -----------------
write_stage("easy_01", "Easy", "Ground", [(8, G), (3, 0), (8, G), (3, 0), (8, G), (3, 0), (10, G)],
            drops=arc(8, 3, G) + arc(19, 3, G) + arc(30, 3, G))
write_stage("easy_02", "Easy", "Ground", [(8, G), (6, G + 1), (6, G + 2), (6, G + 1), (6, G), (3, 0), (8, G)],
            drops=[drop(9, G + 2), drop(15, G + 3), drop(21, G + 4), drop(27, G + 3)] + arc(32, 3, G))
write_stage("easy_03", "Easy", "Ground", [(10, G), (2, 0), (6, G), (2, 0), (6, G), (2, 0), (6, G), (2, 0), (8, G)],
            drops=arc(10, 2, G) + arc(18, 2, G) + arc(26, 2, G) + arc(34, 2, G, B))
write_stage("easy_04", "Easy", "Ground", [(10, G), (10, G + 2), (4, 0), (8, G + 1), (10, G)],
            platforms=[(30, 4, G + 3)],
            drops=[drop(11, G + 4), drop(21, G + 4), drop(22, G + 5), drop(31, G + 4, B)])
write_stage("easy_05", "Easy", "Ground", [(6, G), (3, 0), (6, G), (4, G + 2), (6, G), (3, 0), (6, G), (6, G - 1)],
            drops=arc(6, 3, G) + [drop(16, G + 4), drop(17, G + 4)] + arc(25, 3, G) + [drop(38, G + 1)])
write_stage("easy_06", "Easy", "Ground", [(12, G), (4, 0), (12, G), (4, 0), (12, G)],
            platforms=[(18, 6, G + 3)],
            drops=arc(12, 4, G) + [drop(19, G + 4), drop(21, G + 4), drop(23, G + 4)] + arc(28, 4, G))

# --- medium: gaps of 4, steps of two and three rows, ledges over pits ---------------------
write_stage("medium_01", "Medium", "Ground", [(8, G), (4, 0), (6, G + 1), (4, 0), (6, G + 2), (4, 0), (10, G)],
            drops=arc(8, 4, G) + arc(18, 4, G + 1) + arc(28, 4, G + 2, B))
write_stage("medium_02", "Medium", "Ground", [(8, G), (6, G + 3), (4, 0), (6, G + 3), (6, G + 1), (4, 0), (8, G)],
            drops=[drop(9, G + 5), drop(13, G + 5)] + arc(14, 4, G + 3) + arc(30, 4, G + 1))
write_stage("medium_03", "Medium", "Ground", [(8, G), (10, 0), (8, G), (4, 0), (12, G)],
            platforms=[(12, 3, G + 1)],
            drops=[drop(10, G + 3), drop(13, G + 3, B), drop(16, G + 3)] + arc(26, 4, G))
write_stage("medium_04", "Medium", "Ground", [(8, G), (3, 0), (8, G + 2), (4, 0), (8, G + 1), (4, 0), (9, G)],
            drops=arc(8, 3, G + 1) + arc(19, 4, G + 2) + arc(31, 4, G + 1) + [drop(40, G + 1)])
write_stage("medium_05", "Medium", "Ground", [(8, G), (4, 0), (3, G + 1), (4, 0), (3, G + 2), (4, 0), (14, G + 1)],
            drops=arc(8, 4, G) + arc(15, 4, G + 1) + arc(22, 4, G + 2) + [drop(34, G + 3)])
write_stage("medium_06", "Medium", "Ground", [(10, G), (5, G + 2), (6, G), (5, G + 2), (4, 0), (12, G)],
            drops=[drop(11, G + 4), drop(14, G + 4), drop(22, G + 4, B)] + arc(26, 4, G + 2))

# --- hard: walls higher than a jump and pits wider than one, each with a jumping route over
# a step or an island and drops before it, so a teleport through or across saves the detour --
write_stage("hard_01", "Hard", "Hard", [(8, G), (3, G + 2), (2, G + 5), (6, G + 2), (5, 0), (8, G + 2), (10, G)],
            drops=[drop(5, G + 1, B), drop(6, G + 1, B), drop(8, G + 4), drop(14, G + 4)] + arc(19, 5, G + 2))
write_stage("hard_02", "Hard", "Hard", [(10, G), (14, 0), (6, G), (4, 0), (10, G)],
            platforms=[(14, 2, G), (20, 2, G + 1)],
            drops=[drop(7, G + 1, B), drop(8, G + 1, B), drop(14, G + 2), drop(20, G + 3)] + arc(30, 4, G))
write_stage("hard_03", "Hard", "Hard", [(8, G), (2, G + 3), (2, G + 6), (6, G + 3), (5, 0), (5, G + 3), (12, G)],
            drops=[drop(5, G + 1, B), drop(6, G + 1, B), drop(11, G + 8), drop(15, G + 5)] + arc(18, 5, G + 3, B))
write_stage("hard_04", "Hard", "Hard", [(8, G), (5, 0), (2, G + 1), (5, 0), (2, G + 2), (5, 0), (15, G + 1)],
            drops=[drop(5, G + 1, B), drop(6, G + 1, B)] + arc(8, 5, G) + arc(15, 5, G + 1) + arc(22, 5, G + 2))
write_stage("hard_05", "Hard", "Hard", [(8, G), (4, G + 3), (1, G + 7), (5, G + 3), (4, 0), (3, G + 1), (4, 0), (13, G)],
            drops=[drop(5, G + 1, B), drop(6, G + 1, B), drop(10, G + 5), drop(14, G + 5)] + arc(18, 4, G + 3) + arc(25, 4, G + 1))
write_stage("hard_06", "Hard", "Hard", [(10, G), (16, 0), (16, G)],
            platforms=[(14, 2, G), (19, 2, G + 1), (24, 2, G)],
            drops=[drop(7, G + 1, B), drop(8, G + 1, B), drop(14, G + 2), drop(19, G + 3), drop(24, G + 2)])

# --- the tutorial: flat ground, each step in time for what follows it --------------------------
# A tap step just before the first gap (the tap's jump clears it), a drop of 4 power that pauses
# the run while it flies to the bar, a swipe step before a wall too high to jump (the swipe's
# teleport passes it), then the zone that lays the maps again, the remover and the end.
write_stage("tutorial_01", "Flat", "Ground", [(18, G), (2, 0), (20, G)],
            steps=[(17, "tap")], trigger=False)
write_stage("tutorial_02", "Flat", "Ground", [(40, G)],
            drops=[(12, G, 10, 4, "pickup")], trigger=False)
write_stage("tutorial_03", "Flat", "Ground", [(14, G), (2, G + 6), (24, G)],
            steps=[(10, "swipe")], trigger=False)
write_stage("tutorial_04", "Flat", "Ground", [(40, G)],
            steps=[(8, "loadStages"), (16, "removeStages"), (26, "end")], trigger=False)

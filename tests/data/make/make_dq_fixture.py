#!/usr/bin/python3
"""Writes the data-file fixtures of tests/data/dq: a posed document of 120
frames of 16 x 12 pixels with every section (posed.dq, posed.dxi), and a frames
file of only 100 frames for the same header (short.dq, short.dxi).

The data file follows the text format line by line: header, the 128 plain
settings, then the sections in their order. Run with /usr/bin/python3."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "dq")
W, H, N = 16, 12, 120

SETTINGS = """
RES_VERSION 7.31
RES_INVERT_BSCAN false
RES_BUF_DOPPLER false
RES_CORRECTED_PRESSURE false
RES_CORRECTED_POS false
RES_MASKED_DATA 0
RES_XTRANS 0.000000
RES_YTRANS 0.000000
RES_ZTRANS 0.000000
RES_AZIMUTH 0.000000
RES_ELEVATION 0.000000
RES_ROLL 0.000000
RES_XSCALE 0.050000
RES_YSCALE 0.050000
RES_POS_MANUAL false
RES_POS_MANUAL_TRAN 0
RES_POS_MANUAL_SPAN 0.000000
RES_POS_MANUAL_ROT 0
RES_POS_MANUAL_ANGLE 0
RES_POS_MANUAL_RADIUS 0
RES_DICOM_WIN_CENTRE 40.000000
RES_DICOM_WIN_WIDTH 400.000000
RES_DICOM_FILTER 0
RES_DICOM_FILTER_Z 0
RES_DICOM_UNITS ??
RES_DICOM_HUB 0.000000
RES_DICOM_HUM 1.000000
RES_DICOM_BMD_PHANTOM No
RES_DICOM_BMD_SCALE 1.000000
RES_DICOM_BMD_OFFSET 0.000000
RES_BUF_CURRENT_FRAME 0
RES_DISPLAY_PIXELS false
RES_DISPLAY_COG true
RES_SEE_OUTLINES 1
RES_SEE_MARK_LOCKED 0
RES_SEE_DRAW_LOCKED 0
RES_OUTLINE_VIEWX_X 1.000000
RES_OUTLINE_VIEWX_Y 0.000000
RES_OUTLINE_VIEWX_Z 0.000000
RES_OUTLINE_VIEWZ_X 0.000000
RES_OUTLINE_VIEWZ_Y 0.000000
RES_OUTLINE_VIEWZ_Z 1.000000
RES_OUTLINE_VIEW_ANGLE 40
RES_LOCK_ZOOM false
RES_RESLICE_OPACITY 0.500000
RES_BACKGROUND #808080
RES_BACKGROUND_CONST false
RES_SHADER 2
RES_TRANSLUCENT_LAYERS 6
RES_LIGHTING_AMBIENT 0.300000
RES_LIGHTING_FRONT_SIDE 0.750000
RES_LIGHTING_LEFT_RIGHT 0.250000
RES_LIGHTING_UP_DOWN -0.500000
RES_LIGHTING_NEAR_FAR 1.000000
RES_LIGHTING_LANDMARK ??
RES_OCCLUSION_RANGE 5
RES_RADIANT_SHADOWS true
RES_AMBIENT_SCATTER true
RES_FOCUS_RANGE 0.000000
RES_FOCUS_DEPTH 0.500000
RES_VOLUME_QUALITY 5
RES_VOLUME_TRANSLUCENCY 50
RES_VOLUME_CLARITY 0
RES_VOLUME_WETNESS 0
RES_VOLUME_GRADIENT 15
RES_VOLUME_FWHM 25
RES_VOLUME_BRIGHTNESS 0
RES_VOLUME_CROP_Z_HIGH 100.000000
RES_VOLUME_CROP_Z_LOW 0.000000
RES_VOLUME_CROP_Y_HIGH 100.000000
RES_VOLUME_CROP_Y_LOW 0.000000
RES_VOLUME_CROP_X_HIGH 100.000000
RES_VOLUME_CROP_X_LOW 0.000000
RES_VOLUME_CROP_RESLICE false
RES_VOLUME_USE_ALPHA false
RES_VOLUME_LANDMARK ??
RES_VOLUME_LANDMARK_RADIUS 15.000000
RES_VOLUME_LANDMARK_INVERT false
RES_VOLUME_SURFACE_ANTIALIAS false
RES_VOLUME_SURFACE_INVERT false
RES_VOLUME_OBJECT_COLOURS false
RES_SURFACE_RESOLUTION 5
RES_SURFACE_SMOOTHING 1
RES_SURFACE_COMPOUND_TYPE -1
RES_SURFACE_COMPOUND_THICK 0
RES_SURFACE_COVER true
RES_SURFACE_CONNECT_OBJECTS false
RES_SURFACE_CONNECT_HOLES false
RES_CMAP_GREY_LO 0
RES_CMAP_GREY_HI 0
RES_CMAP_GREY_ANTI 0
RES_SEGMENT_TYPE 2
RES_SEGMENT_CONNECTED true
RES_SEGMENT_RIDGES true
RES_SEGMENT_VALLEYS true
RES_SEGMENT_FRAME 1
RES_SEGMENT_RANGE 0
RES_CONCAVITY_STRENGTH 50
RES_JUMP_THRESH 25
RES_SIMPLIFY_THRESH 3
RES_SEGMENT_OBJECTS 1
RES_THICKNESS_TYPE 0
RES_THICKNESS_OUTER_LAYER true
RES_THICKNESS_INNER_LAYER true
RES_THICKNESS_CREATE_OUTER 2
RES_THICKNESS_CREATE_INNER 3
RES_THICKNESS_CREATE_CAPS false
RES_THICKNESS_LINE 1.800000
RES_THICKNESS_WIDTH 0
RES_THICKNESS_REVERSE false
RES_THICKNESS_GAUSS 10000000000.000000
RES_THICKNESS_RECT 0.000000
RES_THICKNESS_A_AVERAGE 10000000000.000000
RES_THICKNESS_C_AVERAGE 10000000000.000000
RES_THICKNESS_A 10000000000.000000
RES_THICKNESS_B 10000000000.000000
RES_THICKNESS_C 10000000000.000000
RES_THICKNESS_DISP_COL 3
RES_THICKNESS_DISP_MAP 0
RES_THICKNESS_SCALE_HUMM 8
RES_THICKNESS_SCALE_HU 20
RES_THICKNESS_SCALE_MM 40
RES_THICKNESS_ZERO_HU 0
RES_THICKNESS_MAP_DIRECTION 0
RES_THICKNESS_SMOOTH_FILL 100
RES_THICKNESS_SMOOTH 0
RES_THICKNESS_DISTANCE_REJECT 39
RES_THICKNESS_OUTLIER_REJECT 75
""".strip("\n")


def fixed(v, d=6):
    return "%.*f" % (d, v)


def document(frames_file, frames):
    out = []
    out += ["# Fixture document", "# second comment line"]
    out += ["RES_BUF_FRAMES %d" % frames, "RES_BUF_WIDTH %d" % W, "RES_BUF_HEIGHT %d" % H, "RES_POS_REC true",
            "RES_BUF_RF false", "RES_BUF_DICOM false", "RES_END_HEADER"]
    out += SETTINGS.split("\n")
    out.append("RES_BIN_IM_FILENAME " + frames_file)
    # One frame every 0.125 cm along z, each with its pose.
    for i in range(frames):
        pose = [0.25, -0.5, 0.125 * i, 0.0, 0.0, 0.0]
        out.append("IM %d " % (1000 * i) + " ".join(fixed(v) for v in pose))
    out.append("LANDMARK 1.250000 2.500000 3.750000 Apex")
    out.append("FIDUCIAL -1.000000 0.500000 2.000000 Nasion")
    out.append("LANDMARK SURF 2 0.500000 0.250000 1.000000 0.000000 0.600000 0.800000 Ridge top")
    out.append("LANDMARK 2D 3.000000 4.000000 17.000000 Frame mark")
    pts = [(0.5, 0.25, 1.0, 0.0, 0.0, 1.0), (0.75, 0.5, 1.0, 0.0, 0.6, 0.8)]
    out.append("CURVE 2 0 " + " ".join(fixed(v, 8) for p in pts for v in p) + " Left ridge line")
    out.append("RESLICE 0 256 200 " + " ".join(fixed(v) for v in (0, 0, 1, 0.4, 0.3, 7.5, 0, 1, 0)))
    out.append("RESLICE 1 " + " ".join(fixed(v) for v in (0.4, 0.3, 7.5)))
    out.append("RESLICE 2 " + " ".join(fixed(v) for v in (0.1, 0.2, 3.0)))
    for r in range(10):
        out.append("VOLUME %d %d %d %d %d %d %d %d %d %d" % (r, 20 * r + 5, 255 - r, 10 * r, 3 * r, 100 + r,
                                                              r % 2, 90 + r, r, 2 * r))
    names = ["Liver", "Left kidney", "Right kidney", "Spleen"] + ["Part %d" % k for k in range(4, 12)]
    for k, name in enumerate(names):
        out.append("OBJECT %d %d %d %d %d %s %s %s %s %s" % (k, k % 2, 40 + k, 200 - k, 17 * k % 256, fixed(0.5 + k / 40, 3),
                                                            fixed(0.4, 3), fixed(k / 20, 3), fixed(0.0, 3), name))
    for k in range(4):
        for f in (3, 7, 12):
            for c in range(2 if f == 12 else 1):
                x0, y0 = 2 + k + c * 6, 3 + f % 5
                verts = [(x0, y0), (x0 + 4.5, y0), (x0 + 4.5, y0 + 3.25), (x0, y0 + 3.25)]
                out.append("CONT %d %d 1 " % (k, f) + " ".join(fixed(v, 2) for p in verts for v in p))
    return "\n".join(out) + "\n"


def frames(count):
    return bytes(((i * 7 + x * 3 + y * 5) & 0xFF) for i in range(count) for y in range(H) for x in range(W))


def write(name, data, mode="w"):
    with open(os.path.join(OUT, name), mode + ("b" if isinstance(data, bytes) else "")) as f:
        f.write(data)


os.makedirs(OUT, exist_ok=True)
write("posed.dq", document("posed.dxi", N))
write("posed.dxi", frames(N))
write("short.dq", document("short.dxi", N))
write("short.dxi", frames(100))

#!/usr/bin/python3
"""Writes surface files that cannot be imported into the folder given as the
first argument, beside whole.ply, an octahedron meshio writes as binary PLY:
cut.ply, whole.ply with its header and the first half of its body;
claims.ply, an ASCII PLY whose header claims two thousand million vertices
and that holds three;
junk.wrl, a VRML header followed by text that is no scene.
Run: /usr/bin/python3 make_bad_surfaces.py <folder>"""
import os
import sys

import meshio
import numpy as np

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
points = 10.0 * np.array([[1, 0, 0], [-1, 0, 0], [0, 1, 0], [0, -1, 0], [0, 0, 1], [0, 0, -1]], dtype=float)
faces = np.array([[0, 2, 4], [2, 1, 4], [1, 3, 4], [3, 0, 4], [2, 0, 5], [1, 2, 5], [3, 1, 5], [0, 3, 5]], dtype=np.int32)
whole = os.path.join(out, 'whole.ply')
meshio.write(whole, meshio.Mesh(points, [('triangle', faces)]), binary=True)
with open(whole, 'rb') as f:
    data = f.read()
with open(os.path.join(out, 'cut.ply'), 'wb') as f:
    body = data.index(b'end_header\n') + len(b'end_header\n')
    f.write(data[:body + (len(data) - body) // 2])
with open(os.path.join(out, 'claims.ply'), 'w') as f:
    f.write('ply\nformat ascii 1.0\nelement vertex 2000000000\nproperty float x\nproperty float y\n'
            'property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n'
            '0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n')
with open(os.path.join(out, 'junk.wrl'), 'w') as f:
    f.write('#VRML V2.0 utf8\nThis is no scene { but [ words\n')

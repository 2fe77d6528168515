"""The drift fit of a corrected sweep, solved by scipy's Levenberg-Marquardt
(MINPACK lmdif through least_squares(method='lm')) on the same residuals: for
each frame the movements (three components each) of its four corners between
the recorded transform R_i and the corrected one P_i, where P_0 = A_0 B_0 and
P_i = P_(i-1) A_(i-1)^-1 A_i B_i, B_0 a start pose from x[0..5] and B_i an
in-plane translation by two polynomials of the path parameter t_i. Each
degree is scored by its largest squared corner movement.

Usage: make_drift_fit.py OUT_FILE [FRAMES SEED]

Writes: a first line "frames width height xscale yscale"; per frame a line
"R" and "A" with 16 column-major numbers each (image cm to world); last lines
"degree D", "position P", "pressure Q" (largest lower and upper corner
movements in cm), then "lmdif_degree" and "lmdif_position" from MINPACK's
lmdif itself (scipy's leastsq) with the program's settings: column scaling,
ftol = xtol = 1e-4, gtol 0, at most 200 (n + 1) evaluations.
"""
import sys

import numpy as np
from scipy.optimize import least_squares, leastsq

out = sys.argv[1]
frames = int(sys.argv[2]) if len(sys.argv) > 2 else 12
seed = int(sys.argv[3]) if len(sys.argv) > 3 else 11
rng = np.random.default_rng(seed)
W, H, XS, YS = 64, 48, 0.02, 0.02


def forward(x, y, z, az, el, ro):
    a, e, o = np.radians([az, el, ro])
    rz = np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])
    ry = np.array([[np.cos(e), 0, np.sin(e)], [0, 1, 0], [-np.sin(e), 0, np.cos(e)]])
    rx = np.array([[1, 0, 0], [0, np.cos(o), -np.sin(o)], [0, np.sin(o), np.cos(o)]])
    m = np.eye(4)
    m[:3, :3] = rz @ ry @ rx
    m[:3, 3] = [x, y, z]
    return m


def invert(m):
    r = np.eye(4)
    r[:3, :3] = m[:3, :3].T
    r[:3, 3] = -m[:3, :3].T @ m[:3, 3]
    return r


# Recorded: a sideways sweep with a slow tilt. Image-based: the same sweep with
# a rigid offset, a drift that grows along the sweep and small per-frame noise.
R = [forward(0.12 * i, 0.01 * np.sin(i), 0.02 * i, 2.0 * np.sin(0.3 * i), 1.0, 0.5 * i) for i in range(frames)]
offset = forward(0.05, -0.03, 0.02, 1.5, -0.5, 0.8)
A = []
for i in range(frames):
    s = i / (frames - 1)
    drift = forward(0.04 * s * s + rng.normal(0, 0.004), -0.03 * s + rng.normal(0, 0.004), rng.normal(0, 0.002),
                    rng.normal(0, 0.1), rng.normal(0, 0.1), rng.normal(0, 0.1))
    A.append(offset @ R[i] @ drift)

centre = np.array([(W // 2) * XS, (H // 2) * YS, 0, 1])
c = np.array([(a @ centre)[:3] for a in A])
t = np.concatenate([[0], np.cumsum(np.linalg.norm(np.diff(c, axis=0), axis=1))])
t = t / t[-1]
corners = np.array([[0, 0, 0, 1], [W * XS, 0, 0, 1], [W * XS, H * YS, 0, 1], [0, H * YS, 0, 1]], float)


def transforms(x, degree):
    out = []
    M = None
    for i in range(frames):
        if i == 0:
            B = forward(*x[:6])
            M = A[0]
        else:
            lateral = sum(x[7 + 2 * k] * t[i] ** k for k in range(degree))
            axial = sum(x[6 + 2 * k] * t[i] ** k for k in range(degree))
            B = forward(lateral, axial, 0, 0, 0, 0)
            M = M @ A[i]
        M = M @ B @ invert(A[i])
        out.append(M)
    return out


def movements(x, degree):
    res = []
    for i, M in enumerate(transforms(x, degree)):
        D = invert(A[i]) @ invert(M) @ R[i]
        for p in corners:
            res.append((D @ p - p)[:3])
    return np.array(res)


def residuals(x, degree):
    return movements(x, degree).ravel()


def squared(x, degree):
    m = movements(x, degree)
    return (m * m).sum(axis=1)


best, chosen, chosen_x = 1e10, 3, None
for degree in (3, 4):
    n = 6 + 2 * degree
    fit = least_squares(residuals, np.zeros(n), args=(degree,), method="lm", xtol=1e-9, ftol=1e-9, gtol=1e-9)
    score = squared(fit.x, degree).max()
    if score < best:
        best, chosen, chosen_x = score, degree, fit.x

moves = squared(chosen_x, chosen).reshape(-1, 4)

lm_best, lm_chosen, lm_x = 1e10, 3, None
for degree in (3, 4):
    n = 6 + 2 * degree
    x = leastsq(residuals, np.zeros(n), args=(degree,), xtol=1e-4, ftol=1e-4, gtol=0.0, maxfev=200 * (n + 1))[0]
    score = squared(x, degree).max()
    if score < lm_best:
        lm_best, lm_chosen, lm_x = score, degree, x
lm_moves = squared(lm_x, lm_chosen).reshape(-1, 4)
with open(out, "w") as f:
    f.write("%d %d %d %.9g %.9g\n" % (frames, W, H, XS, YS))
    for i in range(frames):
        f.write("R " + " ".join("%.17g" % v for v in R[i].T.ravel()) + "\n")
        f.write("A " + " ".join("%.17g" % v for v in A[i].T.ravel()) + "\n")
    f.write("degree %d\n" % chosen)
    f.write("position %.12g\n" % np.sqrt(moves[:, 2:].max()))
    f.write("pressure %.12g\n" % np.sqrt(moves[:, :2].max()))
    f.write("lmdif_degree %d\n" % lm_chosen)
    f.write("lmdif_position %.12g\n" % np.sqrt(lm_moves[:, 2:].max()))

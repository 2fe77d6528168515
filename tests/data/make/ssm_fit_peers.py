#!/usr/bin/python3
"""Independent answers for the shape-model fitting tests, from numpy/scipy.

Arrays travel as raw little-endian float64 files; each command prints its
answer as text, one number per item.

  hash_lut                      the cell offset table built from its rule
  closest T V R                 brute force closest facing target, at any distance
  kdtree T V R                  scipy cKDTree with distance_upper_bound R
  landmarks SEED K              a landmark case and its Umeyama similarities
  umeyama SRC DST               similarity carrying SRC onto DST
  modes SEED N K                orthonormal modes (QR), weights and noise
  lstsq A Y                     least squares solution of A b = Y
  rbf X Y P N E                 RBFInterpolator(linear, degree 1) at P, carried normals N
"""
import sys

import numpy as np


def load(path, cols):
    return np.fromfile(path, dtype="<f8").reshape(-1, cols)


def save(path, a):
    np.asarray(a, dtype="<f8").tofile(path)


def hash_lut():
    rows = []
    for dx in range(-8, 9):
        for dy in range(-8, 9):
            for dz in range(-8, 9):
                g = [max(abs(d) - 1, 0) for d in (dx, dy, dz)]
                d = round(float(np.sqrt(sum(v * v for v in g))), 6)
                if d <= 7.0:
                    rows.append((d, dx, dy, dz))
    rows.sort()
    for d, dx, dy, dz in rows:
        print(dx, dy, dz, repr(d))


def closest(tpath, vpath, r):
    t, v = load(tpath, 6), load(vpath, 6)
    d2 = ((v[:, None, :3] - t[None, :, :3]) ** 2).sum(axis=2)
    facing = (v[:, None, 3:] * t[None, :, 3:]).sum(axis=2) >= 0
    d2 = np.where(facing, d2, np.inf)
    best = d2.argmin(axis=1)
    bd = d2[np.arange(len(v)), best]
    for i in range(len(v)):
        if np.isfinite(bd[i]):
            print(best[i], repr(float(bd[i])))
        else:
            print(-1, 1e10)


def kdtree(tpath, vpath, r):
    from scipy.spatial import cKDTree

    t, v = load(tpath, 3), load(vpath, 3)
    d, i = cKDTree(t).query(v, k=1, distance_upper_bound=r)
    for di, ii in zip(d, i):
        print(int(ii) if np.isfinite(di) else -1, repr(float(di * di)) if np.isfinite(di) else 1e10)


def umeyama(src, dst, reflect=False):
    """Least-squares similarity dst ~ s R src + t; with reflect, det R = -1."""
    mu_s, mu_d = src.mean(0), dst.mean(0)
    a, b = src - mu_s, dst - mu_d
    cov = b.T @ a / len(src)
    u, sig, vt = np.linalg.svd(cov)
    S = np.eye(3)
    want = -1.0 if reflect else 1.0
    if np.linalg.det(u) * np.linalg.det(vt) * want < 0:
        S[2, 2] = -1
    R = u @ S @ vt
    s = np.trace(np.diag(sig) @ S) / (a * a).sum(1).mean()
    t = mu_d - s * R @ mu_s
    return s, R, t


def print_similarity(s, R, t, src, dst):
    fit = s * src @ R.T + t
    print(repr(float(s)))
    print(" ".join(repr(float(x)) for x in R.ravel()))
    print(" ".join(repr(float(x)) for x in t))
    print(repr(float(((fit - dst) ** 2).sum())))
    for p in fit:
        print(" ".join(repr(float(x)) for x in p))


def landmarks(seed, k):
    rng = np.random.default_rng(seed)
    model = rng.uniform(-20, 20, size=(k, 3))  # mm, not in one plane
    ang = np.radians([25.0, -15.0, 10.0])
    cz, sz, cy, sy, cx, sx = np.cos(ang[0]), np.sin(ang[0]), np.cos(ang[1]), np.sin(ang[1]), np.cos(ang[2]), np.sin(ang[2])
    Rz = np.array([[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]])
    Ry = np.array([[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]])
    Rx = np.array([[1, 0, 0], [0, cx, -sx], [0, sx, cx]])
    s, t = 1.2, np.array([30.0, -12.0, 45.0])
    placed = (s * model @ (Rz @ Ry @ Rx).T + t + rng.normal(0, 0.1, size=(k, 3))) / 10.0  # cm
    for p in model:
        print(" ".join(repr(float(x)) for x in p))
    for p in placed:
        print(" ".join(repr(float(x)) for x in p))
    dst = placed * 10.0
    print_similarity(*umeyama(model, dst), model, dst)
    print_similarity(*umeyama(model, dst, reflect=True), model, dst)


def modes(seed, n, k):
    rng = np.random.default_rng(seed)
    q, _ = np.linalg.qr(rng.normal(size=(3 * n, k)))
    b = rng.uniform(-3, 3, size=k)
    noise = rng.normal(0, 0.01, size=3 * n)
    for row in q:
        print(" ".join(repr(float(x)) for x in row))
    print(" ".join(repr(float(x)) for x in b))
    print(" ".join(repr(float(x)) for x in noise))


def rbf(xpath, ypath, ppath, npath, e):
    from scipy.interpolate import RBFInterpolator

    x, y, p, nrm = load(xpath, 3), load(ypath, 3), load(ppath, 3), load(npath, 3)
    f = RBFInterpolator(x, y, kernel="linear", degree=1)
    fp = f(p)
    d = f(p + e * nrm) - fp
    ln = np.linalg.norm(d, axis=1)
    d = np.where(ln[:, None] > 0, d / np.where(ln > 0, ln, 1)[:, None], d)
    for a, c in zip(fp, d):
        print(" ".join(repr(float(v)) for v in list(a) + list(c)))


def main(argv):
    cmd = argv[1]
    if cmd == "hash_lut":
        hash_lut()
    elif cmd == "closest":
        closest(argv[2], argv[3], float(argv[4]))
    elif cmd == "kdtree":
        kdtree(argv[2], argv[3], float(argv[4]))
    elif cmd == "landmarks":
        landmarks(int(argv[2]), int(argv[3]))
    elif cmd == "umeyama":
        src, dst = load(argv[2], 3), load(argv[3], 3)
        print_similarity(*umeyama(src, dst), src, dst)
    elif cmd == "modes":
        modes(int(argv[2]), int(argv[3]), int(argv[4]))
    elif cmd == "lstsq":
        A = np.fromfile(argv[2], dtype="<f8").reshape(-1, int(argv[4]))
        y = np.fromfile(argv[3], dtype="<f8")
        sol = np.linalg.lstsq(A, y, rcond=None)[0]
        print(" ".join(repr(float(v)) for v in sol))
    elif cmd == "rbf":
        rbf(argv[2], argv[3], argv[4], argv[5], float(argv[6]))
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main(sys.argv)

#!/usr/bin/python3
"""Thickness fits over a family of radial-layer shaft phantoms drawn by a generator that is not the project's
(../shared/thickness-phantoms: radial_shaft.py draws a DICOM series and the outer surface as a PLY), each mapped
by script through the built program as a user maps it (the series opened, the PLY imported and the program's own
surface built from it, the mapping, the results saved), with the validity test and again without it
(bench_gui_program_unjudged). Per technique and band of noise it prints the share of the side's vertices valid,
the share of the valid more than 0.3 mm off the truth and the share of the refused whose fit without the test lay
within 0.3 mm; the share valid with the density given on lines without air, noise up to 40, with the share of
those lines right without the test and, over the shafts where 95 % of them are, the share valid and off; and, per shaft with
soft tissue and then air beyond the cortex, the share of its counted fits off.

The techniques: technique 0 as a new user has it (every level fitted), CBM v1 and CBM v2 (the blur given, the
shaft's own) with the cortex's density given and fitted.

Usage: thickness_phantoms.py WORK [shafts=64] [seed=137] [jobs=4] [build=build] [list=0] [phantoms=DIR]
WORK keeps the cases and the runs: a second call maps only what is not mapped yet, and scores everything.
Needs a display for the program (DISPLAY, e.g. an Xvfb) and /usr/bin/python3 with numpy, scipy and pydicom."""
import concurrent.futures
import json
import math
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OFF_MM = 0.3
LINE_OUT_MM = 18.0 / 3  # the default line, a third of it outside the surface

CONFIGS = [  # name, label, density given, param lines (formatted with the shaft's truth)
    ('t0', 'Technique 0 as a new user has it', False, ''),
    ('v1g', 'CBM v1, density given', True, 'THICKNESS_TYPE 3;THICKNESS_B {cortex}'),
    ('v1f', 'CBM v1, density fitted', False, 'THICKNESS_TYPE 3'),
    ('v2g', 'CBM v2, density given', True,
     'THICKNESS_TYPE 4;THICKNESS_B {cortex};THICKNESS_GAUSS {gauss};THICKNESS_RECT {gauss}'),
    ('v2f', 'CBM v2, density fitted', False, 'THICKNESS_TYPE 4;THICKNESS_GAUSS {gauss};THICKNESS_RECT {gauss}'),
]
BANDS = ['5-20', '20-40', '40-60']


def band_of(noise):
    return 0 if noise <= 20 else 1 if noise <= 40 else 2


def draw(k, seed):
    """One shaft's keys for radial_shaft.py, over the ranges the family spans."""
    g = np.random.default_rng([seed, k])
    wall, cortex = g.uniform(0.5, 5), g.uniform(500, 1800)
    noise, sigma, px = g.uniform(5, 60), g.uniform(0.5, 1.5), g.uniform(0.3, 1.0)
    R = g.uniform(10, 20)
    tissue = g.uniform(-120, -60) if g.uniform() < 0.5 else g.uniform(20, 70)
    skin = g.uniform(1, 10) if g.uniform() < 0.5 else 0.0
    inside = g.uniform(-50, 100) if g.uniform() < 0.5 else g.uniform(150, 500)
    nb = ''
    extent = max(abs(4), abs(-3)) + R + (skin if skin else 12) + 8
    if g.uniform() < 0.5:
        gap, rn, value = g.uniform(3, 15), g.uniform(4, 8), g.uniform(1000, 1800)
        nb = '%.2f:%.2f:%.0f' % (gap, rn, value)
        extent = max(extent, 4 + R + gap + 2 * rn + 6)
    res = int(math.ceil(2 * extent / px))
    keys = dict(layers='%.3f:%.0f,inf:%.0f' % (wall, cortex, inside), R='%.2f' % R, cx=4, cy=-3,
                tissue='%.0f' % tissue, noise='%.1f' % noise, sigma='%.3f' % sigma, px='%.3f' % px, res=res, N=44,
                pz0=7, pz1=36, seed=seed * 1000 + k)
    if skin:
        keys['skin'] = '%.2f' % skin
    if nb:
        keys['nb'] = nb
    return keys


def run(cmd, env=None):
    return subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def make_case(phantoms, cases, k, seed):
    d = os.path.join(cases, 'c%03d' % k)
    keys = draw(k, seed)
    if not os.path.exists(os.path.join(d, 'truth.json')):
        r = run(['nice', '/usr/bin/python3', os.path.join(phantoms, 'radial_shaft.py'), d] +
                ['%s=%s' % kv for kv in keys.items()])
        if r.returncode != 0:
            raise SystemExit('could not draw shaft %d: %s' % (k, r.stdout))
    return d, keys


def map_case(phantoms, runs, name, case, params, program):
    if os.path.exists(os.path.join(runs, name, 'rc')) and open(os.path.join(runs, name, 'rc')).read().strip() == '0':
        return
    env = dict(os.environ, PARAMS=params, KEL_BIN=program, RUNS=runs)
    run(['nice', 'bash', os.path.join(phantoms, 'map_by_script.sh'), name, case], env)


def main():
    args = dict(a.split('=', 1) for a in sys.argv[2:])
    work = os.path.abspath(sys.argv[1])
    shafts, seed, jobs = int(args.get('shafts', 64)), int(args.get('seed', 137)), int(args.get('jobs', 4))
    build = os.path.abspath(args.get('build', 'build'))
    phantoms = os.path.abspath(args.get('phantoms', os.path.join(HERE, '..', '..', '..', 'shared',
                                                                 'thickness-phantoms')))
    if not os.path.exists(os.path.join(phantoms, 'radial_shaft.py')):
        phantoms = '/work/shared/thickness-phantoms'
    sys.path.insert(0, phantoms)
    import score_map  # the generator's own scorer: its reading of results, truth and side
    cases, runs = os.path.join(work, 'cases'), os.path.join(work, 'runs')
    os.makedirs(cases, exist_ok=True)
    os.makedirs(runs, exist_ok=True)
    programs = {'': os.path.join(build, 'kelmorant'), '_nc': os.path.join(build, 'bench_gui_program_unjudged')}
    print('Thickness fits over %d radial-layer shafts of the shared generator (seed %d), mapped by script' %
          (shafts, seed))
    print('load average at the start: %s' % open('/proc/loadavg').read().split(' ', 3)[:3])
    sys.stdout.flush()
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        drawn = list(pool.map(lambda k: make_case(phantoms, cases, k, seed), range(shafts)))
        todo = []
        for k, (case, keys) in enumerate(drawn):
            T = json.load(open(os.path.join(case, 'truth.json')))
            for name, _, _, params in CONFIGS:
                p = params.format(cortex='%.0f' % T['cortex'], gauss='%.4f' % (T['sigma'] / 10))
                for suffix, program in programs.items():
                    todo.append(pool.submit(map_case, phantoms, runs, 'c%03d_%s%s' % (k, name, suffix), case, p,
                                            program))
        for t in todo:
            t.result()

    rows = {}
    per_shaft = []
    plain = {}
    for k, (case, keys) in enumerate(drawn):
        T = json.load(open(os.path.join(case, 'truth.json')))
        b = band_of(T['noise'])
        air = T['skin'] > 0
        air_in_line = air and T['skin'] < LINE_OUT_MM + 2 * T['sigma']
        desc = 'c%03d: cortex %.2f mm at %.0f HU, noise %.0f, blur %.2f, pixel %.2f mm, %s%s, inside %.0f HU%s' % (
            k, T['wall'], T['cortex'], T['noise'], T['sigma'], T['px'], 'fat' if T['tissue'] < 0 else 'muscle',
            ' then air at %.1f mm' % T['skin'] if air else '', T['marrow'],
            ', rod %s mm off' % T['nb'].split(':')[0] if T['nb'] else '')
        line = [desc]
        for name, label, given, _ in CONFIGS:
            R = score_map.load(os.path.join(runs, 'c%03d_%s' % (k, name)))
            N = score_map.load(os.path.join(runs, 'c%03d_%s_nc' % (k, name)))
            if R is None or N is None:
                line.append('  %-34s no result' % label)
                continue
            w, _ = score_map.truth_of(T, R['P'])
            z = R['P'][:, 2]
            rr = np.hypot(R['P'][:, 0] - T['cx'], R['P'][:, 1] - T['cy'])
            side = (z > T['pz0'] + 10) & (z < T['pz1'] - 10) & (np.abs(rr - T['R'] - T.get('plyoff', 0)) < 1.5)
            v = (R['te'] < 1e9) & side
            off = np.abs(R['th'] - w) > OFF_MM
            refused = side & ~v
            right = refused & (N['te'] < 1e9) & (np.abs(N['th'] - w) <= OFF_MM)
            row = rows.setdefault((name, b), np.zeros(5, dtype=np.int64))
            row += [side.sum(), v.sum(), (v & off).sum(), refused.sum(), right.sum()]
            if given and not air_in_line and T['noise'] <= 40:
                # What the lines show: the share the fit gets right without the
                # test, and the shafts where 95 % of them are.
                unjudged_right = (side & (N['te'] < 1e9) & (np.abs(N['th'] - w) <= OFF_MM)).sum()
                sure = unjudged_right >= 0.95 * side.sum()
                pl = plain.setdefault(name, np.zeros(6, dtype=np.int64))
                pl += [side.sum(), v.sum(), unjudged_right, side.sum() * sure, v.sum() * sure, (v & off).sum() * sure]
            line.append('  %-34s %4d valid of %4d, %4d off; %4d refused right' % (label, v.sum(), side.sum(),
                                                                                  (v & off).sum(), right.sum()))
            if air:
                per_shaft.append((k, label, T['skin'], v.sum(), (v & off).sum()))
        if args.get('list', '0') != '0':
            print('\n'.join(line))

    print('\n%-34s %-6s %8s %7s %10s %14s' % ('technique', 'noise', 'vertices', 'valid', 'valid off',
                                              'refused right'))
    pct = lambda a, b: 100.0 * a / b if b else 0.0
    for name, label, _, _ in CONFIGS:
        for b in range(3):
            r = rows.get((name, b), np.zeros(5, dtype=np.int64))
            print('%-34s %-6s %8d %6.1f%% %9.1f%% %13.1f%%' % (label, BANDS[b], r[0], pct(r[1], r[0]),
                                                             pct(r[2], r[1]), pct(r[4], r[3])))
    print('\nValid with the density given, no air within the line, noise up to 40; of those lines, right without'
          ' the test; over the shafts where 95% of them are, valid and off:')
    for name, label, given, _ in CONFIGS:
        if given and name in plain:
            q = plain[name]
            print('  %-34s %6.1f%% of %d; %5.1f%% right; %5.1f%% of %d valid, %4.1f%% off' % (
                label, pct(q[1], q[0]), q[0], pct(q[2], q[0]), pct(q[4], q[3]), q[3], pct(q[5], q[4])))
    print('\nShafts with soft tissue and then air beyond the cortex: counted fits off, per shaft')
    worst = 0.0
    for k, label, skin, valid, off in per_shaft:
        worst = max(worst, pct(off, valid))
        if off > 0.05 * valid:
            print('  c%03d %-34s tissue %.1f mm: %d of %d counted off (%.1f%%)' % (k, label, skin, off, valid,
                                                                                  pct(off, valid)))
    print('  the most off of any: %.1f%%' % worst)
    print('load average at the end: %s' % open('/proc/loadavg').read().split(' ', 3)[:3])


if __name__ == '__main__':
    main()

"""teem's unu, the peer NRRD reader, as the fixture scripts run it."""
import os
import subprocess

import numpy as np


def unu(*args):
    """unu's output of the command."""
    return subprocess.run(["teem-unu"] + list(args), check=True, capture_output=True, text=True).stdout


def unu_values(header):
    """The samples of the NRRD file `header` as unu reads them, through an
    attached ASCII copy beside it (float64, in file order)."""
    copy = header + ".ascii.nrrd"
    unu("save", "-f", "nrrd", "-e", "ascii", "-i", header, "-o", copy)
    with open(copy, "rb") as f:
        text = f.read()
    os.remove(copy)
    return np.array(text.split(b"\n\n", 1)[1].split(), dtype="<f8")

"""The dataset every DICOM fixture starts from, shared by the fixture scripts."""
import math

import numpy as np
from pydicom.dataset import Dataset, FileDataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian

ROOT = "1.2.826.0.1.3680043.9.7777"


def base(sop_class, modality, series_uid, instance, rows, cols, description="test series"):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = sop_class
    meta.MediaStorageSOPInstanceUID = "%s.%d" % (series_uid, instance)
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    meta.ImplementationClassUID = ROOT + ".99"
    ds = FileDataset(None, {}, file_meta=meta, preamble=b"\0" * 128)
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = ROOT + ".0"
    ds.SeriesInstanceUID = series_uid
    ds.Modality = modality
    ds.PatientName = "Test^Phantom"
    ds.PatientID = "0"
    ds.SeriesDescription = description
    ds.InstanceNumber = instance
    ds.Rows = rows
    ds.Columns = cols
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    return ds


def set_pixels(ds, arr, signed):
    bits = arr.dtype.itemsize * 8
    ds.BitsAllocated = bits
    ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 1 if signed else 0
    ds.PixelData = arr.tobytes()


def functional_groups(ds, spacing, thickness, orientation, positions):
    """The functional groups of an enhanced CT: shared pixel measures,
    orientation and a rescale to Hounsfield units (-1024, 1), and one plane
    position per frame. Returns the shared group and the per-frame groups for
    more items."""
    shared = Dataset()
    pm = Dataset()
    pm.PixelSpacing = spacing
    pm.SliceThickness = thickness
    shared.PixelMeasuresSequence = Sequence([pm])
    po = Dataset()
    po.ImageOrientationPatient = orientation
    shared.PlaneOrientationSequence = Sequence([po])
    pvt = Dataset()
    pvt.RescaleIntercept = "-1024"
    pvt.RescaleSlope = "1"
    pvt.RescaleType = "HU"
    shared.PixelValueTransformationSequence = Sequence([pvt])
    per = []
    for position in positions:
        f = Dataset()
        pp = Dataset()
        pp.ImagePositionPatient = position
        f.PlanePositionSequence = Sequence([pp])
        per.append(f)
    ds.SharedFunctionalGroupsSequence = Sequence([shared])
    ds.PerFrameFunctionalGroupsSequence = Sequence(per)
    return shared, per


def signed_ct(sop_class, series_uid, instance, rows, cols, description):
    """A signed 16-bit CT dataset in Hounsfield units plus 1024."""
    ds = base(sop_class, 'CT', series_uid, instance, rows, cols, description)
    ds.BitsAllocated = 16
    ds.BitsStored = 16
    ds.HighBit = 15
    ds.PixelRepresentation = 1
    ds.RescaleIntercept = '-1024'
    ds.RescaleSlope = '1'
    return ds


def radii(side, pixel):
    """The distance of every pixel centre of a side x side slice of `pixel` mm
    pixels from the slice's middle, (side - 1) * pixel / 2 along both axes; mm."""
    centre = (side - 1) * pixel / 2
    y, x = np.mgrid[0:side, 0:side] * pixel
    return np.hypot(x - centre, y - centre)


def blurred_wall(r, outer, wall, sigma):
    """How much of a wall between radii outer - wall and outer lies at radius r
    (an array), blurred by a Gaussian of sigma; all in mm."""

    def phi(x):
        return 0.5 * (1 + np.vectorize(math.erf)(x / (sigma * math.sqrt(2))))

    return phi(outer - r) - phi(outer - wall - r)


def stack_slice(ds, k, pixel, gap, padding=None):
    """Slice k of an axial stack: square pixels of `pixel` mm, `gap` mm apart
    along z from 0, shown in a bone window, with a Pixel Padding Value when
    one is given."""
    ds.PixelSpacing = ['%g' % pixel, '%g' % pixel]
    ds.SliceThickness = '%g' % gap
    ds.ImagePositionPatient = ['0', '0', '%g' % (gap * k)]
    ds.ImageOrientationPatient = ['1', '0', '0', '0', '1', '0']
    ds.SliceLocation = '%g' % (gap * k)
    ds.WindowCenter = '900'
    ds.WindowWidth = '2000'
    if padding is not None:
        ds.PixelPaddingValue = padding

#!/usr/bin/python3
"""Designs the coefficient tables of the decoding kernels and writes engine/dsp/DecoderTables.cpp.

Run from anywhere with Debian's Python and its numpy and scipy packages:

    /usr/bin/python3 tools/design_decoder_tables.py

The design is deterministic: the same numpy/scipy give the same file. After designing, the script
measures the tables exactly as they are written (32-bit floats) against the responses the player
needs, prints a report, and only writes the file when every figure is met; otherwise it exits with
status 1 and leaves the existing file alone. --check prints the report without writing.

Binaural filters (binauralFilters[rate set][W, X, Y, Z][512])
-------------------------------------------------------------
The binaural kernel filters each B-format channel (FuMa: W carries 1/sqrt2 of a plane wave, Y is
positive to the left) with its own FIR and forms

    left  = (W' + X' + Y' + Z') * 1.1220185
    right = (W' + X' - Y' + Z') * 1.1220185

so a plane wave s from the left reaches the ears as s * g * (W/sqrt2 +- Y) and one from the front as
s * g * (W/sqrt2 + X) in both ears. Each filter is designed from a target magnitude (tabulated
levels interpolated in log frequency) and a target phase:

  * W and Z are minimum phase plus a bulk delay that puts the main peak 0.55..0.75 ms in.
  * Y has W's phase plus a relative phase phi(f). With |W| and |Y| fixed, the left/right level
    difference for a lateral source fixes cos(phi) at each frequency. phi(f) is made a sinusoid in
    frequency, A(f) * sin(2 pi f tau), whose amplitude A(f) meets those values: this places the
    interaural echo that makes the right ear's response follow the left's by tau = 0.335 ms.
    Towards 0 Hz phi goes to 90 degrees, the pure time-difference behaviour of a gradient channel.
  * X has W's phase plus a relative phase chi(f) that sets the frontal level in both ears.

Each complex target is fitted by weighted least squares (weights rising towards low frequencies and
towards quiet parts of the response) with the filter's length (48 kHz: 256 taps padded with zeros,
44.1 kHz: 384 taps, 96 kHz: 512 taps). The fit is repeated a few times with the targets corrected
by the remaining error at the tabulated points, then the taps are rounded to multiples of 1/32768.

Correction filters (spatialEqFilters[rate set][0: W, 1: X, Y, Z][64])
----------------------------------------------------------------------
Linear-phase (symmetric) 61-tap filters in taps 1..61, centred on tap 31, so taps 0, 62 and 63
are zero and the group delay is 31 samples everywhere. Fitted by least squares to the tabulated
magnitudes (interpolated in log frequency) with the 0 Hz gain held at exactly 1.
"""

import argparse
import os
import sys

import numpy as np
from scipy.interpolate import PchipInterpolator
from scipy.linalg import solve_toeplitz

RATES = (44100.0, 48000.0, 96000.0)
BINAURAL_TAPS = 512
EQ_TAPS = 64
OUTPUT_GAIN = 1.1220185  # +1 dB, applied by the binaural kernel to both ears
SQRT_HALF = 1.0 / np.sqrt(2.0)
QUANTUM = 1.0 / 32768.0

# Used length of each binaural set and bulk delay (samples) of the W and Z responses.
BINAURAL_LENGTH = {44100.0: 384, 48000.0: 256, 96000.0: 512}
BINAURAL_DELAY = {44100.0: 25, 48000.0: 25, 96000.0: 63}

# ---------------------------------------------------------------------------------------------
# Required figures
# ---------------------------------------------------------------------------------------------

BINAURAL_FREQS = np.array([100, 250, 500, 1000, 2000, 4000, 8000, 12000, 16000], float)
BINAURAL_LEVELS = {
    "W": [-3.1, -3.7, -5.6, -6.5, -4.3, -5.7, -9.0, -18.8, -13.7],
    "X": [-25.9, -25.7, -26.8, -25.7, -18.9, -10.4, -11.2, -18.9, -7.0],
    "Y": [-8.7, -4.8, -1.8, -1.1, -1.9, -2.4, -11.9, -30.6, -20.9],
    "Z": [-29.3, -29.6, -27.1, -29.9, -22.5, -25.3, -5.0, -7.5, -10.1],
}
CHANNELS = "WXYZ"


def binaural_level_tolerance(freq):
    return 2.0 if freq <= 8000 else 4.0


# Left minus right ear for a plane wave from the left: (frequency, target dB, lowest, highest).
LATERAL_DIFFERENCES = [
    (250.0, 3.6, 2.1, 5.1),
    (1000.0, 5.9, 4.4, 7.4),
    (4000.0, 7.6, 6.1, 9.1),
    (8000.0, 21.0, 18.0, 24.0),
]
# Either ear for a plane wave from the front, output gain included: (frequency, dB).
FRONTAL_LEVELS = [(250.0, -5.5), (1000.0, -8.4), (4000.0, -2.7)]
FRONTAL_TOLERANCE = 2.0
INTERAURAL_LAG = 0.335e-3  # seconds
EXPECTED_LAG = {44100.0: 15, 48000.0: 16, 96000.0: 32}
LAG_TOLERANCE = 1
PEAK_RANGE = {44100.0: (25, 28), 48000.0: (25, 28), 96000.0: (62, 71)}

EQ_FREQS = np.array([100, 1000, 2000, 4000, 6000, 8000, 10000, 16000], float)
EQ_LEVELS = {
    0: [0.0, 0.1, 0.3, 1.2, 2.8, 4.7, 6.6, 6.7],
    1: [0.0, -0.2, -0.8, -3.2, -6.1, -3.7, 0.8, 1.1],
}
EQ_DIP = (6300.0, -6.2)  # deepest point of filter 1
EQ_HIGH_BAND_TOP = 40000.0  # the 96 kHz set holds its 16 kHz level up to here


def eq_level_tolerance(rate):
    return 1.0 if rate > 48000 else 0.5


EQ_DC_TOLERANCE = 0.001
EQ_GROUP_DELAY = (28.5, 32.0)
EQ_GROUP_DELAY_DIP_FLOOR = 25.0  # allowed around the dip of the 96 kHz X, Y, Z filter

# ---------------------------------------------------------------------------------------------
# Helpers
# ---------------------------------------------------------------------------------------------


def db(x):
    return 20.0 * np.log10(np.maximum(np.abs(x), 1e-30))


def from_db(x):
    return 10.0 ** (np.asarray(x, float) / 20.0)


def response(taps, freqs, rate):
    """Complex frequency response sum_k taps[k] exp(-i w k) at the given frequencies."""
    freqs = np.atleast_1d(np.asarray(freqs, float))
    k = np.arange(len(taps))
    return np.exp(-2j * np.pi * np.outer(freqs / rate, k)) @ np.asarray(taps, float)


def log_pchip(points, freqs):
    """Shape-preserving interpolation of (frequency, value) points in log frequency, held
    constant outside the first and last point."""
    fx = np.array([p[0] for p in points], float)
    values = np.array([p[1] for p in points], float)
    order = np.argsort(fx)
    fx, values = fx[order], values[order]
    interp = PchipInterpolator(np.log2(fx), values)
    return interp(np.log2(np.clip(freqs, fx[0], fx[-1])))


def minimum_phase(magnitude_half):
    """Minimum-phase spectrum for a magnitude given on the bins 0..N/2 of an N-point DFT."""
    full = np.concatenate([magnitude_half, magnitude_half[-2:0:-1]])
    n = len(full)
    cepstrum = np.fft.ifft(np.log(np.maximum(full, 1e-12))).real
    folded = np.zeros(n)
    folded[0] = cepstrum[0]
    folded[1 : n // 2] = 2.0 * cepstrum[1 : n // 2]
    folded[n // 2] = cepstrum[n // 2]
    return np.exp(np.fft.fft(folded))[: n // 2 + 1]


def weighted_fir_fit(target, weights, length):
    """Real FIR of the given length whose response best matches the complex target in the
    weighted least-squares sense. target and weights are given on the bins 0..M/2 of an M-point
    DFT, so the normal equations are a symmetric Toeplitz system whose entries come from DFTs."""
    m = 2 * (len(target) - 1)
    col = np.fft.ifft(np.concatenate([weights, np.zeros(m - len(weights))])).real * m
    rhs = np.fft.ifft(np.concatenate([weights * target, np.zeros(m - len(target))])).real * m
    return solve_toeplitz(col[:length], rhs[:length])


def lateral_phase_for(w_level, y_level, difference_db):
    """Relative phase of Y against W (radians, 0..pi) for which a lateral plane wave gives the
    stated left/right level difference, with |W| and |Y| given as linear magnitudes."""
    a = w_level * SQRT_HALF
    b = y_level
    r2 = from_db(difference_db) ** 2
    c = (a * a + b * b) * (r2 - 1.0) / (2.0 * a * b * (r2 + 1.0))
    return float(np.arccos(np.clip(c, -1.0, 1.0)))


def frontal_phase_for(w_level, x_level, level_db):
    """Relative phase of X against W (radians, 0..pi) for which a frontal plane wave reaches each
    ear at the given level (output gain included)."""
    a = w_level * SQRT_HALF
    c = x_level
    f = from_db(level_db) / OUTPUT_GAIN
    cosine = (f * f - a * a - c * c) / (2.0 * a * c)
    return float(np.arccos(np.clip(cosine, -1.0, 1.0)))


def cross_correlation_peak(left, right, guard):
    """Lag (samples, positive when the right ear follows) of the largest value of
    c[k] = sum_n left[n] * right[n + k], that value, and the largest value more than guard
    samples away from it."""
    c = np.correlate(right, left, mode="full")
    lags = np.arange(-(len(left) - 1), len(right))
    best = int(np.argmax(c))
    away = np.abs(lags - lags[best]) > guard
    return int(lags[best]), float(c[best]), float(c[away].max())


# ---------------------------------------------------------------------------------------------
# Binaural filters
# ---------------------------------------------------------------------------------------------


def binaural_level_curve(channel, freqs, corrections):
    """Target level in dB: the table (plus design corrections) interpolated in log frequency.
    Below 100 Hz W, X and Z stay level and Y falls by 6 dB per octave (a gradient channel vanishes
    at 0 Hz); above 16 kHz the level holds, then falls by 50 dB between 17 and 21 kHz."""
    levels = np.array(BINAURAL_LEVELS[channel]) + corrections
    curve = log_pchip(list(zip(BINAURAL_FREQS, levels)), freqs)
    if channel == "Y":
        low = freqs < BINAURAL_FREQS[0]
        curve[low] += 6.0 * np.log2(np.maximum(freqs[low], 5.0) / BINAURAL_FREQS[0])
    roll = np.clip((freqs - 17000.0) / 4000.0, 0.0, 1.0)
    return curve - 50.0 * roll**1.5


def lateral_phase_curve(freqs, anchor_phases):
    """phi(f) = A(f) sin(2 pi f tau), A interpolated through the values that give the anchor
    phases at the level-difference frequencies; from 0 Hz to the first of them phi runs
    linearly from 90 degrees."""
    fx = np.array([d[0] for d in LATERAL_DIFFERENCES])
    s = np.sin(2.0 * np.pi * fx * INTERAURAL_LAG)
    amplitude = np.asarray(anchor_phases) / np.abs(s)
    phi = log_pchip(list(zip(fx, amplitude)), freqs) * np.sin(2.0 * np.pi * freqs * INTERAURAL_LAG)
    phi = np.clip(phi, -np.pi / 2, np.pi / 2)
    low = freqs < fx[0]
    first = anchor_phases[0] * np.sign(s[0])
    phi[low] = np.pi / 2 + (first - np.pi / 2) * freqs[low] / fx[0]
    return phi


def frontal_phase_curve(freqs, anchor_phases):
    """chi(f): 0 at the lowest frequencies, minus the anchor phases at the frontal-level
    frequencies, back to 0 from 8 kHz up (the sign keeps X no earlier than W)."""
    points = [(20.0, 0.0)]
    points += [(f, -p) for (f, _), p in zip(FRONTAL_LEVELS, anchor_phases)]
    points += [(8000.0, 0.0), (50000.0, 0.0)]
    return log_pchip(points, freqs)


def fit_binaural_set(rate, level_corrections, lateral_phases, frontal_phases):
    length = BINAURAL_LENGTH[rate]
    delay = BINAURAL_DELAY[rate]
    n_fft = 16384
    freqs = np.arange(n_fft // 2 + 1) * rate / n_fft
    magnitudes = {
        ch: from_db(binaural_level_curve(ch, freqs, level_corrections[ch])) for ch in CHANNELS
    }
    bulk = np.exp(-2j * np.pi * freqs / rate * delay)
    w_spectrum = minimum_phase(magnitudes["W"])
    w_phase = np.angle(w_spectrum)
    targets = {
        "W": w_spectrum * bulk,
        "Z": minimum_phase(magnitudes["Z"]) * bulk,
        "Y": magnitudes["Y"] * np.exp(1j * (w_phase + lateral_phase_curve(freqs, lateral_phases))) * bulk,
        "X": magnitudes["X"] * np.exp(1j * (w_phase + frontal_phase_curve(freqs, frontal_phases))) * bulk,
    }
    grid = slice(0, None, 2)
    fit_freqs = freqs[grid]
    filters = {}
    for ch in CHANNELS:
        target = targets[ch][grid]
        weights = 1.0 / np.maximum(fit_freqs, 40.0) / np.maximum(np.abs(target), 0.003) ** 2
        filters[ch] = weighted_fir_fit(target, weights, length)
    return filters


def design_binaural_set(rate):
    """Fits the four filters, then refits with the targets corrected by the errors left at the
    tabulated points, and rounds to 16-bit steps."""
    level_corrections = {ch: np.zeros(len(BINAURAL_FREQS)) for ch in CHANNELS}
    def table_level(channel, freqs):
        return from_db(np.interp(freqs, BINAURAL_FREQS, BINAURAL_LEVELS[channel]))

    lateral_freqs = [d[0] for d in LATERAL_DIFFERENCES]
    lateral = np.array(
        [
            lateral_phase_for(w, y, d[1])
            for w, y, d in zip(table_level("W", lateral_freqs), table_level("Y", lateral_freqs), LATERAL_DIFFERENCES)
        ]
    )
    frontal_freqs = [f for f, _ in FRONTAL_LEVELS]
    frontal_levels = [level for _, level in FRONTAL_LEVELS]
    frontal = np.array(
        [
            frontal_phase_for(w, x, level)
            for w, x, level in zip(table_level("W", frontal_freqs), table_level("X", frontal_freqs), frontal_levels)
        ]
    )

    for _ in range(8):
        filters = fit_binaural_set(rate, level_corrections, lateral, frontal)
        for ch in CHANNELS:
            achieved = db(response(filters[ch], BINAURAL_FREQS, rate))
            level_corrections[ch] -= achieved - np.array(BINAURAL_LEVELS[ch])
        # Phase corrections: the phase that the achieved magnitudes need, against the one achieved.
        for i, (f, target, _, _) in enumerate(LATERAL_DIFFERENCES):
            w = response(filters["W"], f, rate)[0]
            y = response(filters["Y"], f, rate)[0]
            needed = lateral_phase_for(abs(w), abs(y), target)
            got = abs(np.angle(y / w))
            lateral[i] = np.clip(lateral[i] + needed - got, 0.01, np.pi - 0.01)
        for i, (f, level) in enumerate(FRONTAL_LEVELS):
            w = response(filters["W"], f, rate)[0]
            x = response(filters["X"], f, rate)[0]
            needed = frontal_phase_for(abs(w), abs(x), level)
            got = abs(np.angle(x / w))
            frontal[i] = np.clip(frontal[i] + needed - got, 0.01, np.pi - 0.01)

    taps = np.zeros((4, BINAURAL_TAPS))
    for i, ch in enumerate(CHANNELS):
        taps[i, : len(filters[ch])] = np.round(filters[ch] / QUANTUM) * QUANTUM
    return taps


# ---------------------------------------------------------------------------------------------
# Correction filters
# ---------------------------------------------------------------------------------------------


def eq_level_curve(index, freqs):
    points = list(zip(EQ_FREQS, EQ_LEVELS[index]))
    if index == 1:
        points.append(EQ_DIP)
    return log_pchip(points, freqs)


def design_eq_filter(index, rate):
    half = 30  # taps 31 +- 30
    top = min(rate / 2, EQ_HIGH_BAND_TOP)
    freqs = np.linspace(0.0, rate / 2, 4000)
    weights = np.where(freqs <= top, 1.0, 0.02)
    target = from_db(eq_level_curve(index, freqs))
    # Zero-phase amplitude of a symmetric filter: h[31] + 2 sum h[31 + k] cos(k w).
    k = np.arange(1, half + 1)
    basis = np.hstack([np.ones((len(freqs), 1)), 2.0 * np.cos(2.0 * np.pi * np.outer(freqs / rate, k))])
    sw = np.sqrt(weights)[:, None]
    normal = (basis * sw).T @ (basis * sw)
    rhs = (basis * sw).T @ (target * sw[:, 0])
    dc_row = np.concatenate([[1.0], 2.0 * np.ones(half)])  # 0 Hz gain held at 1
    kkt = np.block([[normal, dc_row[:, None]], [dc_row[None, :], np.zeros((1, 1))]])
    solution = np.linalg.solve(kkt, np.concatenate([rhs, [1.0]]))[: half + 1]
    taps = np.zeros(EQ_TAPS)
    taps[31] = solution[0]
    taps[31 + k] = solution[1:]
    taps[31 - k] = solution[1:]
    return taps


def group_delay(taps, freqs, rate):
    k = np.arange(len(taps))
    e = np.exp(-2j * np.pi * np.outer(freqs / rate, k))
    h = e @ taps
    return ((e * k) @ taps / h).real


# ---------------------------------------------------------------------------------------------
# Verification
# ---------------------------------------------------------------------------------------------


class Report:
    def __init__(self):
        self.failures = 0

    def line(self, text):
        print(text)

    def check(self, ok, text):
        if not ok:
            self.failures += 1
        print(("  ok    " if ok else "  FAIL  ") + text)


def verify_binaural(report, rate, taps):
    report.line(f"Binaural filters, {rate:.0f} Hz")
    filt = dict(zip(CHANNELS, taps))
    for ch in CHANNELS:
        got = db(response(filt[ch], BINAURAL_FREQS, rate))
        want = np.array(BINAURAL_LEVELS[ch])
        tol = np.array([binaural_level_tolerance(f) for f in BINAURAL_FREQS])
        worst = np.max(np.abs(got - want))
        report.check(
            bool(np.all(np.abs(got - want) <= tol)),
            f"{ch} level  " + " ".join(f"{v:6.1f}" for v in got) + f"   (worst error {worst:.2f} dB)",
        )

    left = OUTPUT_GAIN * (filt["W"] * SQRT_HALF + filt["Y"])
    right = OUTPUT_GAIN * (filt["W"] * SQRT_HALF - filt["Y"])
    for f, target, lo, hi in LATERAL_DIFFERENCES:
        d = float(db(response(left, f, rate))[0] - db(response(right, f, rate))[0])
        report.check(lo <= d <= hi, f"lateral source, left - right at {f:5.0f} Hz: {d:5.2f} dB (wanted {lo}..{hi})")
    lag, peak, next_best = cross_correlation_peak(left, right, LAG_TOLERANCE)
    want = EXPECTED_LAG[rate]
    report.check(
        abs(lag - want) <= LAG_TOLERANCE,
        f"right ear follows the left by {lag} samples ({lag / rate * 1e3:.3f} ms; wanted {want} +- {LAG_TOLERANCE});"
        f" peak {peak:.4f}, largest value more than {LAG_TOLERANCE} sample away {next_best:.4f}",
    )

    front = OUTPUT_GAIN * (filt["W"] * SQRT_HALF + filt["X"])
    for f, level in FRONTAL_LEVELS:
        got = float(db(response(front, f, rate))[0])
        bare = got - db(OUTPUT_GAIN)
        report.check(
            abs(got - level) <= FRONTAL_TOLERANCE,
            f"frontal source, each ear at {f:5.0f} Hz: {got:6.2f} dB with the output gain"
            f" ({bare:6.2f} dB without; wanted {level} +- {FRONTAL_TOLERANCE})",
        )

    lo, hi = PEAK_RANGE[rate]
    peaks = {ch: int(np.argmax(np.abs(filt[ch]))) for ch in CHANNELS}
    report.check(
        lo <= peaks["W"] <= hi,
        f"largest W tap at {peaks['W']} ({np.abs(filt['W']).max():.8f}; wanted {lo}..{hi})",
    )
    report.line("        largest taps of X, Y, Z at " + ", ".join(f"{peaks[c]}" for c in "XYZ"))

    scaled = taps / QUANTUM
    report.check(
        bool(np.all(scaled == np.round(scaled)) and scaled.max() <= 32767 and scaled.min() >= -32768),
        "every tap a 16-bit step (multiple of 1/32768)",
    )
    nonzero = [np.nonzero(t)[0] for t in taps]
    first = [int(n[0]) for n in nonzero]
    last = [int(n[-1]) for n in nonzero]
    report.line(f"        non-zero taps (W, X, Y, Z): first {first}, last {last}")
    if rate == 48000.0:
        report.check(max(last) < 256, "zero from tap 256 on")


def verify_eq(report, rate, taps):
    report.line(f"Correction filters, {rate:.0f} Hz")
    tol = eq_level_tolerance(rate)
    for index in (0, 1):
        h = taps[index]
        name = "W" if index == 0 else "X, Y, Z"
        report.check(h[0] == 0.0 and h[63] == 0.0, f"filter {index} ({name}): taps 0 and 63 zero")
        report.check(int(np.argmax(np.abs(h))) == 31, f"filter {index}: largest tap is tap 31 ({h[31]:.8f})")
        s = float(np.sum(h.astype(np.float64)))
        report.check(abs(s - 1.0) <= EQ_DC_TOLERANCE, f"filter {index}: taps sum to {s:.7f}")
        got = db(response(h, EQ_FREQS, rate))
        want = np.array(EQ_LEVELS[index])
        report.check(
            bool(np.all(np.abs(got - want) <= tol)),
            f"filter {index} level "
            + " ".join(f"{v:5.2f}" for v in got)
            + f"   (worst error {np.max(np.abs(got - want)):.2f} dB)",
        )
        if rate / 2 > EQ_HIGH_BAND_TOP:
            high = np.linspace(16000.0, EQ_HIGH_BAND_TOP, 49)
            dev = db(response(h, high, rate)) - want[-1]
            report.check(
                bool(np.all(np.abs(dev) <= tol)),
                f"filter {index}: 16..40 kHz within {dev.min():+.2f}..{dev.max():+.2f} dB of the 16 kHz level",
            )
        band = np.geomspace(100.0, 16000.0, 200)
        gd = group_delay(h, band, rate)
        floor = np.full_like(band, EQ_GROUP_DELAY[0])
        if rate > 48000 and index == 1:
            floor[(band > 4500) & (band < 8500)] = EQ_GROUP_DELAY_DIP_FLOOR
        report.check(
            bool(np.all((gd >= floor) & (gd <= EQ_GROUP_DELAY[1]))),
            f"filter {index}: group delay {gd.min():.2f}..{gd.max():.2f} samples from 100 Hz to 16 kHz",
        )


def frontal_gain_note(report):
    """Whether the frontal levels can be met with and without the output gain, given |W| and |X|
    from the magnitude table (the best case is W/sqrt2 and X in phase)."""
    report.line("Frontal levels reachable from the tabulated |W| and |X| (W/sqrt2 and X in phase .. opposed):")
    for f, level in FRONTAL_LEVELS:
        a = from_db(np.interp(f, BINAURAL_FREQS, BINAURAL_LEVELS["W"])) * SQRT_HALF
        c = from_db(np.interp(f, BINAURAL_FREQS, BINAURAL_LEVELS["X"]))
        hi, lo = db(a + c), db(abs(a - c))
        g = db(OUTPUT_GAIN)
        report.line(
            f"        {f:5.0f} Hz wanted {level:5.1f} dB: with gain {lo + g:6.2f}..{hi + g:6.2f},"
            f" without {lo:6.2f}..{hi:6.2f}"
        )


# ---------------------------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------------------------


def c_float(value):
    v = np.float32(value)
    if v == 0:
        return "0.0f"
    text = "%.9g" % float(v)
    if "." not in text and "e" not in text:
        text += ".0"
    assert np.float32(float(text)) == v
    return text + "f"


def format_rows(values, indent, per_line):
    cells = [c_float(v) for v in values]
    lines = []
    for i in range(0, len(cells), per_line):
        lines.append(indent + ", ".join(cells[i : i + per_line]) + ("," if i + per_line < len(cells) else ""))
    return lines


def render(binaural, eq):
    rate_names = ["44100 Hz", "48000 Hz", "96000 Hz"]
    out = [
        "// Generated by tools/design_decoder_tables.py; do not edit by hand.",
        "// Regenerate from the repository root with:",
        "//     /usr/bin/python3 tools/design_decoder_tables.py",
        "// The script documents the design and checks every table before writing this file.",
        "",
        '#include "DecoderTables.h"',
        "",
        "const float binauralFilters[numDecoderRateSets][4][binauralTapCount] = {",
    ]
    for s, name in enumerate(rate_names):
        out.append(f"    // {name}")
        out.append("    {")
        for f, ch in enumerate(CHANNELS):
            out.append(f"        // {ch}")
            out.append("        {")
            out += format_rows(binaural[s][f], " " * 12, 6)
            out.append("        }," if f < 3 else "        },")
        out.append("    }," if s < 2 else "    },")
    out.append("};")
    out.append("")
    out.append("const float spatialEqFilters[numDecoderRateSets][2][spatialEqTapCount] = {")
    for s, name in enumerate(rate_names):
        out.append(f"    // {name}")
        out.append("    {")
        for f, label in enumerate(["W", "X, Y and Z"]):
            out.append(f"        // {label}")
            out.append("        {")
            out += format_rows(eq[s][f], " " * 12, 6)
            out.append("        },")
        out.append("    },")
    out.append("};")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--output", default=os.path.join(root, "engine", "dsp", "DecoderTables.cpp"))
    parser.add_argument("--check", action="store_true", help="print the report only, write nothing")
    args = parser.parse_args()

    binaural = np.array([design_binaural_set(r) for r in RATES]).astype(np.float32)
    eq = np.array([[design_eq_filter(i, r) for i in (0, 1)] for r in RATES]).astype(np.float32)

    report = Report()
    for s, rate in enumerate(RATES):
        verify_binaural(report, rate, binaural[s].astype(np.float64))
    frontal_gain_note(report)
    for s, rate in enumerate(RATES):
        verify_eq(report, rate, eq[s].astype(np.float64))

    if report.failures:
        print(f"{report.failures} figure(s) missed; {args.output} not written")
        return 1
    print("all figures met")
    if not args.check:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(render(binaural, eq))
        print(f"wrote {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

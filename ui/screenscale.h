#pragma once

// Screen scaling: windows are designed for a screen 768 pixels high (or the reference
// height of prg.meret) and are scaled by screen height / reference height when created:
// fonts, fixed and minimum sizes of the controls, and the window's own size.

#include <QSize>

class QWidget;

namespace zorb {

// The pair used for every window of the run (numerator = screen height, denominator =
// reference height). Both start at 768.
void SetScreenScale(int numerator, int denominator);
int ScaleNumerator();
int ScaleDenominator();

// n * numerator / denominator, rounded; n when the denominator is not positive.
int ScaleValue(int n, int numerator, int denominator);
QSize ScaleSize(const QSize& size, int numerator, int denominator);

// Marks the window as scaled and, when the pair differs, scales it. A window is scaled once.
void ScaleForm(QWidget* window);
void ScaleForm(QWidget* window, int numerator, int denominator);

} // namespace zorb

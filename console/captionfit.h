#pragma once

class QWidget;

namespace tavo::console {

// The window is laid out for Arial's metrics. A system without a font of
// those metrics (Liberation Sans) draws Arial in another, often wider or
// taller, font: then a label's or a button's caption that does not fit its
// place gets the largest point size, below the one it has, at which it does.
// The texts set later are no longer than the captions at start.
void fitCaptions(QWidget *window);

} // namespace tavo::console

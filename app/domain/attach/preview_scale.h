#pragma once
// How far a picture in the viewer may be enlarged: always until it covers the
// whole viewport, and then 2.5 times more.

namespace voma {

struct PreviewSize {
  double width = 0;
  double height = 0;
};

// The picture is fitted (contain) into the viewport less insetTop and insetBottom;
// an unknown or empty size gives the base 2.5.
double previewMaxScale(PreviewSize picture, PreviewSize viewport, double insetTop, double insetBottom);

}  // namespace voma

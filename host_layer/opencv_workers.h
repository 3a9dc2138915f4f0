// The parallel-loop facility's workers as the drawing rule reaches them
// (host_layer/drawing.h), for doors whose plug-in spreads its pixels over
// OpenCV's workers: the count is the process's.
#pragma once

#include <opencv2/core/utility.hpp>

#include "host_layer/drawing.h"

namespace erasefx::hosting {

inline int OpenCvWorkers() { return cv::getNumThreads(); }
inline void SetOpenCvWorkers(int count) { cv::setNumThreads(count); }

// A door that loads the plug-in as a library: new threads, OpenCV's workers.
inline DrawingMeans OpenCvDrawing() {
  DrawingMeans means;
  means.workers = &OpenCvWorkers;
  means.setWorkers = &SetOpenCvWorkers;
  return means;
}

}  // namespace erasefx::hosting

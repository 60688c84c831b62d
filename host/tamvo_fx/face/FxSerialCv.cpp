/*
 * Turns OpenCV's own threading off once, on the first call.
 */
#include "FxSerialCv.h"

#include <opencv2/core/utility.hpp>

void fxSerialCv()
{
    static const bool done = [] {
        cv::setNumThreads(0);
        return true;
    }();
    (void)done;
}

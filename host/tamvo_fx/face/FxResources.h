#pragma once

#include <QString>

// Where the face models live: the folder named by TAMVO_FX_RESOURCES, else
// `tamvo_fx_resources` beside the executable.
namespace fx {

QString resourceDir();
// Path of a file in the resource folder (it may not exist).
QString resourcePath(const QString &name);

inline constexpr char kMeshModelFile[] = "face_landmark.tflite";
// The mesh model that also gives the irises (preferred when present).
inline constexpr char kMeshIrisModelFile[] = "face_landmark_with_attention.tflite";
inline constexpr char kSegmentationModelFile[] = "selfie_segmentation.tflite";
inline constexpr char kShapePredictorFile[] = "shape_predictor_68_face_landmarks.dat";

} // namespace fx

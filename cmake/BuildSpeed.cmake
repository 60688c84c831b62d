# What keeps a cold build short on a small machine: precompiled headers for
# the heavy, stable headers, unity batches, and a fast linker.

# Unity batches merge a target's sources a few at a time. They pay on a cold
# build and cost a little on a warm one (touching a file rebuilds its batch),
# so the batches stay small; -DTAMVO_UNITY=OFF turns them off.
option(TAMVO_UNITY "Build the libraries and tests in unity batches" ON)
set(TAMVO_UNITY_BATCH 4 CACHE STRING "Sources per unity batch")

# A program that only loads a shared library need not be linked again when
# the library changes: a warm rebuild then links the library alone.
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

option(TAMVO_PCH "Precompile the heavy, stable headers" ON)

# The linker: mold where installed, else lld, else the default.
option(TAMVO_FAST_LINKER "Link with mold or lld when installed" ON)
if(TAMVO_FAST_LINKER)
  find_program(TAMVO_MOLD mold)
  find_program(TAMVO_LLD ld.lld)
  if(TAMVO_MOLD)
    add_link_options(-fuse-ld=mold)
  elseif(TAMVO_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Headers nearly every file of a family reads, parsed once per family.
set(TAMVO_PCH_CORE
  <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDateTime> <QtCore/QDir>
  <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QHash> <QtCore/QJsonArray>
  <QtCore/QJsonDocument> <QtCore/QJsonObject> <QtCore/QJsonValue> <QtCore/QList>
  <QtCore/QMap> <QtCore/QObject> <QtCore/QPointer> <QtCore/QString>
  <QtCore/QStringList> <QtCore/QTimer> <QtCore/QUrl> <QtCore/QVariant>
  <algorithm> <cmath> <functional> <memory> <optional> <vector>)
set(TAMVO_PCH_WIDGETS ${TAMVO_PCH_CORE}
  <QtGui/QColor> <QtGui/QFont> <QtGui/QImage> <QtGui/QMouseEvent> <QtGui/QPainter>
  <QtGui/QPainterPath> <QtGui/QPixmap>
  <QtWidgets/QAbstractButton> <QtWidgets/QApplication> <QtWidgets/QDialog>
  <QtWidgets/QHBoxLayout> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
  <QtWidgets/QPushButton> <QtWidgets/QScrollArea> <QtWidgets/QToolButton>
  <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>)
set(TAMVO_PCH_NETWORK <QtNetwork/QNetworkAccessManager> <QtNetwork/QNetworkReply>)

# tamvo_build_fast(target [UNITY] [PCH header ...] [PCH_FROM other-target])
function(tamvo_build_fast target)
  cmake_parse_arguments(F "UNITY" "PCH_FROM" "PCH" ${ARGN})
  if(F_UNITY AND TAMVO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAMVO_UNITY_BATCH})
    # A batch includes its sources, so GCC takes each for a header and warns
    # about anonymous-namespace types in its classes, which is fine in a .cpp.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(NOT TAMVO_PCH)
    return()
  elseif(F_PCH_FROM)
    target_precompile_headers(${target} REUSE_FROM ${F_PCH_FROM})
  elseif(F_PCH)
    target_precompile_headers(${target} PRIVATE ${F_PCH})
  endif()
endfunction()

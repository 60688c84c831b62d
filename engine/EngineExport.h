/*
 * Marks engine symbols as exported while building the engine, imported elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(TAMVO_ENGINE_BUILD)
#define TAMVO_ENGINE_EXPORT Q_DECL_EXPORT
#else
#define TAMVO_ENGINE_EXPORT Q_DECL_IMPORT
#endif

/*
 * Keeps the interface phrases as rows of UTF-8 literals and converts them, on the first call of
 * groups(), into lookup groups keyed by the Portuguese text.
 */
#include "I18nTable.h"

namespace tamvo::app::i18n {

namespace {

// The Portuguese text is the key, so changing even its punctuation makes another entry: the update
// phrase stands below both with and without its three dots. Placeholders such as {0} appear in all
// three languages.
struct Row {
    const char *pt;
    const char *en;
    const char *es;
};

// Everything else: errors, updates, the desktop menu.
const Row kGroup1[] = {
    {"Sem conexão com o Tamvo. Confira sua internet e tente de novo.",
     "Can’t reach Tamvo. Check your internet connection and try again.",
     "Sin conexión con Tamvo. Revisa tu internet e intenta de nuevo."},
    {"Opa, deu um erro inesperado. Tente de novo.",
     "Oops, something unexpected happened. Please try again.",
     "Ups, ocurrió un error inesperado. Intenta de nuevo."},
    {"Opa, deu um erro inesperado. Tente de novo em instantes.",
     "Oops, something unexpected happened. Please try again in a moment.",
     "Ups, ocurrió un error inesperado. Intenta de nuevo en un momento."},
    {"Tudo certo!", "All set!", "¡Todo listo!"},
    {"Cancelar", "Cancel", "Cancelar"},
    {"Agora não", "Not now", "Ahora no"},
    {"Ajuda", "Help", "Ayuda"},
    {"Sobre o Tamvo", "About Tamvo", "Acerca de Tamvo"},
    {"Verificar se há atualizações...", "Check for updates...", "Buscar actualizaciones..."},
    {"Verificar se há atualizações", "Check for updates", "Buscar actualizaciones"},
    {"Versão {0} ({1})", "Version {0} ({1})", "Versión {0} ({1})"},
    {"Fechar", "Close", "Cerrar"},
    {"Tamvo {0} ({1})", "Tamvo {0} ({1})", "Tamvo {0} ({1})"},
};

// The literals hold accents and curly quotes, hence fromUtf8 for the key and both translations.
Group build(const Row *rows, size_t count)
{
    Group group;
    group.reserve(qsizetype(count));
    for (size_t i = 0; i < count; ++i)
        group.insert(QString::fromUtf8(rows[i].pt),
                     Translation{QString::fromUtf8(rows[i].en), QString::fromUtf8(rows[i].es)});
    return group;
}

} // namespace

const QList<Group> &groups()
{
    // Built once and kept until the program ends, so the reference stays valid. The row count
    // comes from the array itself; a further array needs its own build() line here.
    static const QList<Group> all{
        build(kGroup1, std::size(kGroup1)),
    };
    return all;
}

} // namespace tamvo::app::i18n

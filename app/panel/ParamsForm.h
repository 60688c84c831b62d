#pragma once

#include "ui/UiBase.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QScrollArea;
class QVBoxLayout;

namespace tamvo::app {

class Field;
class GradientButton;
class TextView;

// What the parameter and integrations pages share: the record loaded with
// GET /param, one field per key, the body they would save, the snapshot of
// that body after each load that sets the panel's unsaved-changes flag while
// the body differs from it, the save, and the look of their rows. Secrets
// are write-only: their fields are emptied after every load and their text
// goes nowhere but into the body.
class ParamsForm : public QWidget {
    Q_OBJECT
public:
    ~ParamsForm() override;

    bool isLoaded() const { return m_loaded; }
    bool isSaving() const { return m_saving; }
    // The loaded record (read-only keys included).
    const QJsonObject &record() const { return m_params; }
    // The field of a key, once the content is built.
    Field *field(const QString &key) const { return m_fields.value(key); }
    QCheckBox *toggle(const QString &key) const { return m_toggles.value(key); }
    // The PUT body of what the page shows now.
    virtual QJsonObject body() const = 0;
    // Whether the body differs from the one taken after the last load.
    bool differs() const;

    // GET /param, then showRecord() of the reply.
    void load();
    // Fills the page from a loaded record (building it the first time),
    // empties the secrets and takes the snapshot: the page is clean.
    void showRecord(const QJsonObject &record);
    void save();
    // Sets a switch's value in the record, then the flag.
    void flag(const QString &key, bool value);
    // POSTs an empty body to an action and shows the service's confirmation.
    void test(const QString &path);

signals:
    // Each completed load, with the fields refilled.
    void loaded();

protected:
    enum class FieldKind { decimal, whole, port, text };

    ParamsForm(const QString &title, const QList<QWidget *> &actions, int maxWidth, QWidget *parent);

    // The content, built once after the first load; `saveAt` is where the
    // save button goes in the column.
    virtual void build(QVBoxLayout *column) = 0;
    // Every plain field from the record (secrets are emptied afterwards).
    virtual void fill() = 0;
    virtual QString savedNotice() const = 0;

    // Runs `action` (one that ends in a reload) once unsaved edits may go:
    // at once when there are none, else after the leave guard agrees.
    void discarding(std::function<void()> action);
    // Runs `refresher` now and after each load or change of the record.
    void follow(std::function<void()> refresher);
    void refresh();
    void touch();
    QJsonObject &mutableRecord() { return m_params; }
    // Sets a field's text with no selection, without touching the flag.
    void setFieldText(const QString &key, const QString &text);

    // Rows in the pages' look; each adds itself to `into`.
    void addHeading(QBoxLayout *into, const QString &text);
    TextView *addHint(QBoxLayout *into, const QString &text, bool dim = false);
    Field *addField(QBoxLayout *into, const QString &key, const QString &label, FieldKind kind,
                    char16_t icon = 0, const QString &hint = {});
    // An obscured one-line field whose hint says whether the service holds a
    // value; `trailing` follows it in its row.
    Field *addSecret(QBoxLayout *into, const QString &key, const QString &label, QWidget *trailing = nullptr);
    QCheckBox *addSwitch(QBoxLayout *into, const QString &key, const QString &title, const QString &subtitle = {});
    GradientButton *addSaveButton(QBoxLayout *into, const QString &label);
    // A label over a selectable value with a copy button.
    QWidget *copyRow(const QString &name, const QString &label, const QString &value);
    void copy(const QString &label, const QString &value);

    // Whether a key of the record is exactly true.
    bool isOn(const QString &key) const;

private:
    // After a language change: the fields again from the values they held,
    // in the new language's marks.
    void relanguage();
    // What was typed or switched since the last save, until the reload after
    // it is shown.
    struct Edits {
        QHash<QString, QString> texts;
        QJsonObject flags;
    };
    Edits editsSinceSave() const;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_spinner = nullptr;
    int m_maxWidth;
    QJsonObject m_params;
    QHash<QString, Field *> m_fields;
    QHash<QString, QCheckBox *> m_toggles;
    QStringList m_secretKeys;
    QList<std::function<void()>> m_refreshers;
    GradientButton *m_save = nullptr;
    QByteArray m_saved;
    // The body as last read from the fields, in the language they were typed in.
    QJsonObject m_shown;
    // The body and the fields' texts as they were sent by the last save, until
    // the reload after it is shown.
    struct Sent {
        QJsonObject body;
        QHash<QString, QString> texts;
    };
    std::optional<Sent> m_sent;
    int m_loadTurn = 0;
    bool m_loaded = false;
    bool m_built = false;
    bool m_filling = false;
    bool m_saving = false;
};

// Glyphs of the parameter pages.
namespace ParamsIcons {
inline constexpr char16_t key = 0xe73c;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t circle = 0xe836;    // radio_button_unchecked
inline constexpr char16_t verified = 0xef76;  // new_releases-like check badge
inline constexpr char16_t error = 0xe000;
inline constexpr char16_t copy = 0xe14d;
inline constexpr char16_t remove = 0xe872;    // delete
inline constexpr char16_t history = 0xe889;
inline constexpr char16_t record = 0xe061;    // fiber_manual_record
inline constexpr char16_t stopCircle = 0xef71;
inline constexpr char16_t visibilityOff = 0xe8f5;
inline constexpr char16_t mic = 0xe029;
inline constexpr char16_t videocam = 0xe04b;
inline constexpr char16_t voice = 0xe91f;     // record_voice_over
inline constexpr char16_t pictureSize = 0xe433; // photo_size_select_large
inline constexpr char16_t upload = 0xe2c6;    // file_upload
inline constexpr char16_t science = 0xea4b;
inline constexpr char16_t bolt = 0xea0b;
inline constexpr char16_t mail = 0xe158;
inline constexpr char16_t link = 0xe157;
} // namespace ParamsIcons

} // namespace tamvo::app

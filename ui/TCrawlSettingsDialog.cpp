/*
 * Builds the window's crawl settings dialog from the shared option table. Each setting the window
 * offers gets one editor with a hint line and a hidden problem line, placed in group boxes across
 * two columns, and the window adds its own previous-crawl check box. Show copies settings into the
 * editors. Read copies them back through TCrawlSettings::Set and marks each field's problem, and
 * Validate runs Read on a copy after every edit to enable OK. fSettings and the previous-crawl
 * choice change only in accept, after a final successful Read.
 */
#include "ui/TCrawlSettingsDialog.h"

#include "ui/TPreviousCrawl.h"
#include "ui/TWindowSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTranslator>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace {

// "1,000,000,000", as the tool's help writes its ranges.
QString Grouped(qint64 n)
{
    QString digits = QString::number(n);
    // Commas are inserted from the right every three digits, stopping before the leading digit, or
    // before the sign and first digit: 1000000000 gets commas at 7, 4 and 1, and -100 gets none.
    for (qsizetype i = digits.size() - 3; i > (n < 0 ? 1 : 0); i -= 3)
        digits.insert(i, u',');
    return digits;
}

// The small grey line below a field: its range and default.
QLabel* HintLabel(const QString& hint, QWidget* parent)
{
    auto* label = new QLabel(hint, parent);
    label->setTextFormat(Qt::PlainText);
    QFont small = label->font();
    small.setPixelSize(11);
    label->setFont(small);
    QPalette grey = label->palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::PlaceholderText));
    label->setPalette(grey);
    return label;
}

// The split question's three answers, in the box's order.
enum { kSplitAsk, kSplitAlways, kSplitNever };

} // namespace

TCrawlSettingsDialog::TCrawlSettingsDialog(const TCrawlSettings& settings, QWidget* parent)
    : QDialog(parent), fSettings(settings)
{
    setObjectName(QStringLiteral("CrawlSettingsDialog"));
    setWindowTitle(tr("詳細設定"));
    QFont face = parent ? parent->font() : font();
    face.setPixelSize(13);
    setFont(face);

    // Two columns: what is crawled and listed on the left; how, and what is written, on the right.
    QGroupBox* groups[5] = {};
    // Group boxes are made on first use, each with its own form layout, so a group with no offered
    // setting never appears.
    auto group = [&](TSettingGroup g) {
        QGroupBox*& box = groups[int(g)];
        if (!box) {
            box = new QGroupBox(TSettingsTable::GroupTitle(g), this);
            auto* form = new QFormLayout(box);
            form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
            form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
        }
        return box;
    };
    for (const TSetting& s : TSettingsTable::All()) {
        // Settings the window does not offer get no field and no entry in fFields, so Show and
        // Read never visit them.
        if (!TWindowSettings::Offers(s.Id))
            continue;
        TField field;
        field.Id = s.Id;
        QWidget* row = MakeField(s, field);
        auto* form = static_cast<QFormLayout*>(group(s.Group)->layout());
        // A check box says it itself.
        const QString label = qobject_cast<QCheckBox*>(field.Editor) ? QString() : FieldName(s.Id);
        if (label.isEmpty()) {
            form->addRow(row);
        } else {
            auto* caption = new QLabel(label, this);
            caption->setToolTip(row->toolTip());
            // The buddy lets a click or mnemonic on the caption reach the editor, and the caption
            // shares the row's help as its tooltip.
            caption->setBuddy(field.Editor);
            form->addRow(caption, row);
        }
        fFields.push_back(field);
    }

    // From here on Validate can enable OK; the first full check runs in Show at the end of the
    // constructor.
    fButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                        | QDialogButtonBox::RestoreDefaults, this);
    fButtons->button(QDialogButtonBox::RestoreDefaults)->setText(tr("既定に戻す"));
    fButtons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    fButtons->button(QDialogButtonBox::Cancel)->setText(tr("キャンセル"));
    connect(fButtons, &QDialogButtonBox::accepted, this, &TCrawlSettingsDialog::accept);
    connect(fButtons, &QDialogButtonBox::rejected, this, &TCrawlSettingsDialog::reject);
    // Restoring defaults changes only the editors; nothing is kept until OK.
    connect(fButtons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &TCrawlSettingsDialog::RestoreDefaults);

    // The window's own setting, in the group where the tool's help lists --state: a check box and
    // its hint, as a flag of the table has them.
    {
        auto* row = new QWidget(this);
        row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        // This check box is not in fFields: Show, Read and Validate ignore it, RestoreDefaults
        // clears it, and accept reads it directly.
        fPreviousCrawl = new QCheckBox(tr("前回の探索を使う"), row);
        fPreviousCrawl->setObjectName(QStringLiteral("use-previous-crawl"));
        const QString help = tr("開始URLごとに探索の状態をデータフォルダ（%1）に残します。\n"
                                "同じURLの次の探索では変わったページだけを取得し、\n"
                                "中断した探索は途中から再開できます")
                                 .arg(QDir::toNativeSeparators(TPreviousCrawl::Folder()));
        fPreviousCrawl->setToolTip(help);
        row->setToolTip(help);
        stack->addWidget(fPreviousCrawl);
        QLabel* hint = HintLabel(tr("既定: %1").arg(tr("オフ")), row);
        hint->setObjectName(QStringLiteral("use-previous-crawl-hint"));
        stack->addWidget(hint);
        // Added to the group of the state setting, which creates that box if no offered setting
        // made it already.
        static_cast<QFormLayout*>(group(TSettingsTable::Setting(TSettingId::State).Group)->layout())->addRow(row);
    }

    // Each column as tall as its own groups, so that the dialog fits a screen of 900 pixels also
    // while messages at the fields take lines of their own; the patterns' column the wider, so
    // that a message there wraps as little as before.
    auto* columns = new QHBoxLayout;
    const std::array<TSettingGroup, 2> left{TSettingGroup::Scope, TSettingGroup::Indexing};
    const std::array<TSettingGroup, 2> right{TSettingGroup::Politeness, TSettingGroup::Output};
    // The left column gets stretch 6 and the right 5, so extra width is shared 6 to 5; groups that
    // were never made are skipped.
    for (const auto& [column, stretch] : {std::pair{left, 6}, std::pair{right, 5}}) {
        auto* stack = new QVBoxLayout;
        for (const TSettingGroup g : column)
            if (groups[int(g)])
                stack->addWidget(groups[int(g)]);
        // The trailing stretch keeps each column's boxes at the top when the other column is
        // taller.
        stack->addStretch(1);
        columns->addLayout(stack, stretch);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(fButtons);

    Show(fSettings);
}

QWidget* TCrawlSettingsDialog::MakeField(const TSetting& s, TField& field)
{
    auto* row = new QWidget(this);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // a box's extra height stays below its fields
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QString help = s.HelpText();
    // Pattern fields also carry the shared note on patterns in their tooltip.
    if (s.Type == TSettingType::PatternList)
        help += u'\n' + TSettingsTable::PatternNote();
    const QString none = tr("なし");
    QString hint;
    // Every editor revalidates the whole dialog on each change, not just its own field.
    auto onChange = [this] { Validate(); };

    switch (s.Type) {
    case TSettingType::Flag:
        // The split flag is the only flag with a combo box, because its ask-when-saving answer
        // stands for leaving the setting unset.
        if (s.Id == TSettingId::Split) {
            auto* box = new QComboBox(row);
            box->addItems({tr("保存するときに確認する"), tr("上限を超えたら分割する"), tr("分割しない")});
            connect(box, &QComboBox::currentIndexChanged, this, onChange);
            field.Editor = box;
            hint = tr("既定: %1").arg(box->itemText(kSplitAsk));
        } else {
            auto* box = new QCheckBox(FieldName(s.Id), row);
            connect(box, &QCheckBox::toggled, this, onChange);
            field.Editor = box;
            hint = tr("既定: %1").arg(s.Default.toBool() ? tr("オン") : tr("オフ"));
        }
        break;
    case TSettingType::Integer: {
        auto* edit = new QLineEdit(row);
        // Whatever digits are typed stay, so a number out of range is told rather than refused.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*[-+]?[0-9]{0,12}\\s*")), edit));
        edit->setMaximumWidth(160);
        // An integer setting without a default shows "none" while empty, and Read then resets it.
        if (!s.Default.isValid())
            edit->setPlaceholderText(none);
        connect(edit, &QLineEdit::textChanged, this, onChange);
        field.Editor = edit;
        // Range and default use grouped digits: Min 1 and Max 1000000000 show "1〜1,000,000,000".
        hint = tr("%1〜%2　既定: %3")
                   .arg(Grouped(s.Min), Grouped(s.Max), s.Default.isValid() ? Grouped(s.Default.toLongLong()) : none);
        break;
    }
    case TSettingType::Text:
    case TSettingType::Url: {
        auto* edit = new QLineEdit(row);
        connect(edit, &QLineEdit::textChanged, this, onChange);
        field.Editor = edit;
        if (s.Default.isValid()) {
            hint = tr("既定: %1").arg(s.Default.toString());
        } else {
            // Without a default, the placeholder says what an empty field means and the hint
            // repeats it.
            edit->setPlaceholderText(tr("起点URLのサイトのルート"));
            hint = tr("既定: %1").arg(edit->placeholderText());
        }
        break;
    }
    case TSettingType::Zone: {
        auto* edit = new QLineEdit(row);
        edit->setMaximumWidth(160);
        connect(edit, &QLineEdit::textChanged, this, onChange);
        field.Editor = edit;
        hint = tr("local、utc、+HH:MM　既定: %1").arg(s.Default.toString());
        break;
    }
    case TSettingType::File: {
        auto* line = new QWidget(row);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit(line);
        auto* browse = new QPushButton(tr("参照…"), line);
        browse->setObjectName(s.Long + QStringLiteral("-browse"));
        lineLayout->addWidget(edit, 1);
        lineLayout->addWidget(browse);
        connect(edit, &QLineEdit::textChanged, this, onChange);
        // The file dialog opens at the path already typed, and cancelling it leaves the field as
        // it was.
        connect(browse, &QPushButton::clicked, this, [this, edit] {
            const QString path = QFileDialog::getOpenFileName(this, tr("CA証明書ファイルの選択"), edit->text(),
                                                              tr("証明書 (*.pem *.crt);;すべてのファイル (*)"));
            if (!path.isEmpty())
                edit->setText(path);
        });
        field.Editor = edit;
        layout->addWidget(line);
        hint = tr("既定: %1").arg(tr("システムの証明書だけ"));
        break;
    }
    case TSettingType::PatternList:
    case TSettingType::HeaderList: { // headers are not offered: see TWindowSettings::Offers
        auto* edit = new QPlainTextEdit(row);
        edit->setTabChangesFocus(true);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Three lines high plus a small margin, fixed so the box does not grow with its text.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 3 + 12);
        connect(edit, &QPlainTextEdit::textChanged, this, onChange);
        field.Editor = edit;
        hint = tr("1行に1つ（PCRE2）　既定: %1").arg(none);
        break;
    }
    }
    // The long option name becomes the object name, and the hint and problem labels add suffixes
    // to it, so each widget can be found by its option.
    field.Editor->setObjectName(s.Long);
    field.Editor->setToolTip(help);
    // A file editor sits in its line widget beside the browse button, which was already added, so
    // only editors whose parent is row are added here.
    if (field.Editor->parentWidget() == row)
        layout->addWidget(field.Editor);

    QLabel* hintLabel = HintLabel(hint, row);
    hintLabel->setObjectName(s.Long + QStringLiteral("-hint"));
    layout->addWidget(hintLabel);

    // Hidden until Read finds a problem; it is plain text, so a user's pattern or path inside the
    // message is not read as markup.
    field.Problem = new QLabel(row);
    field.Problem->setObjectName(s.Long + QStringLiteral("-problem"));
    field.Problem->setTextFormat(Qt::PlainText);
    field.Problem->setWordWrap(true);
    QPalette red = field.Problem->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    field.Problem->setPalette(red);
    field.Problem->hide();
    layout->addWidget(field.Problem);
    row->setToolTip(help);
    return row;
}

QPushButton* TCrawlSettingsDialog::OkButton() const
{
    return fButtons->button(QDialogButtonBox::Ok);
}

void TCrawlSettingsDialog::Show(const TCrawlSettings& settings)
{
    for (const TField& f : fFields) {
        const QVariant value = settings.Value(f.Id);
        if (auto* combo = qobject_cast<QComboBox*>(f.Editor))
            combo->setCurrentIndex(!settings.IsGiven(f.Id) ? kSplitAsk : value.toBool() ? kSplitAlways : kSplitNever);
        else if (auto* box = qobject_cast<QCheckBox*>(f.Editor))
            box->setChecked(value.toBool());
        else if (auto* edit = qobject_cast<QLineEdit*>(f.Editor))
            edit->setText(value.isValid() ? value.toString() : QString());
        else if (auto* lines = qobject_cast<QPlainTextEdit*>(f.Editor))
            lines->setPlainText(value.toStringList().join(u'\n'));
    }
    Validate();
}

bool TCrawlSettingsDialog::Read(TCrawlSettings& settings)
{
    // Every field is read even after a problem, so each problem line is updated in one pass.
    bool ok = true;
    for (const TField& f : fFields) {
        const TSetting& s = TSettingsTable::Setting(f.Id);
        TSettingProblem problem;
        // A field at the table's default gives nothing: the crawl then is what it is without it.
        auto set = [&](const QVariant& value) {
            // A value that Set rejects keeps its problem for the lines below and is not reset.
            problem = settings.Set(f.Id, value);
            if (!problem.IsProblem() && settings.Value(f.Id) == s.Default)
                settings.Reset(f.Id);
        };
        if (auto* combo = qobject_cast<QComboBox*>(f.Editor)) {
            // The combo bypasses set: both explicit answers are kept even if one equals the
            // default, because unset means asking.
            if (combo->currentIndex() == kSplitAsk)
                settings.Reset(f.Id);
            else
                settings.Set(f.Id, combo->currentIndex() == kSplitAlways);
        } else if (auto* box = qobject_cast<QCheckBox*>(f.Editor)) {
            set(box->isChecked());
        } else if (auto* edit = qobject_cast<QLineEdit*>(f.Editor)) {
            // An empty line means unset only when the setting has no default; with a default, the
            // empty text goes to Set, which decides.
            if (edit->text().trimmed().isEmpty() && !s.Default.isValid())
                settings.Reset(f.Id);
            else
                set(edit->text());
        } else if (auto* lines = qobject_cast<QPlainTextEdit*>(f.Editor)) {
            QStringList patterns = lines->toPlainText().split(u'\n');
            // Empty lines are dropped, so a box holding only line breaks counts as empty and
            // resets the setting.
            patterns.removeAll(QString());
            if (patterns.isEmpty())
                settings.Reset(f.Id);
            else
                set(patterns);
        }
        f.Problem->setText(problem.IsProblem() ? ProblemText(problem) : QString());
        f.Problem->setVisible(problem.IsProblem());
        ok = ok && !problem.IsProblem();
    }
    return ok;
}

void TCrawlSettingsDialog::Validate()
{
    if (!fButtons)
        return; // still being built
    // Reads into a copy, so fSettings stays as it was until accept.
    TCrawlSettings settings = fSettings;
    OkButton()->setEnabled(Read(settings));
    // A message shown at a field takes lines of its own: the dialog grows rather than letting
    // the fields overlap (a window's minimum size does not follow wrapped text by itself).
    if (isVisible()) {
        layout()->activate();
        // With height-for-width this is the height needed at the current width, counting wrapped
        // problem lines; otherwise it is the minimum height.
        const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                         : layout()->totalMinimumSize().height();
        // The dialog only grows and never shrinks, so it does not jump back when a problem is
        // fixed.
        if (needed > height())
            resize(width(), needed);
    }
}

void TCrawlSettingsDialog::RestoreDefaults()
{
    TCrawlSettings settings = fSettings;
    // Only offered settings are reset, in a copy; fSettings is untouched until accept.
    for (const TField& f : fFields)
        settings.Reset(f.Id);
    Show(settings);
    // The previous-crawl box is outside fFields, so its default, off, is set by hand.
    fPreviousCrawl->setChecked(false);
}

void TCrawlSettingsDialog::SetUsesPreviousCrawl(bool on)
{
    // Sets both the kept value and the box, so cancelling later keeps this value.
    fUsesPreviousCrawl = on;
    fPreviousCrawl->setChecked(on);
}

void TCrawlSettingsDialog::accept()
{
    TCrawlSettings settings = fSettings;
    const bool ok = Read(settings); // again: a CA file may have gone meanwhile
    OkButton()->setEnabled(ok);
    // On failure the dialog stays open, with the problems shown and OK disabled.
    if (!ok)
        return;
    fSettings = settings;
    // The previous-crawl choice is kept only together with accepted settings; cancelling discards
    // it.
    fUsesPreviousCrawl = fPreviousCrawl->isChecked();
    QDialog::accept();
}

QString TCrawlSettingsDialog::FieldName(TSettingId id)
{
    switch (id) {
    case TSettingId::MaxPages: return tr("最大ページ数");
    case TSettingId::MaxDepth: return tr("リンクの深さの上限");
    case TSettingId::Include: return tr("対象にするURL");
    case TSettingId::Exclude: return tr("除外するURL");
    case TSettingId::NoList: return tr("サイトマップに載せないURL");
    case TSettingId::UserAgent: return tr("User-Agent");
    case TSettingId::Delay: return tr("リクエストの間隔（ミリ秒）");
    case TSettingId::Retries: return tr("再試行の回数");
    case TSettingId::Timeout: return tr("タイムアウト（秒）");
    case TSettingId::Connections: return tr("同時接続数");
    case TSettingId::CaFile: return tr("CA証明書ファイル");
    case TSettingId::Split: return tr("ファイルの分割");
    case TSettingId::SplitUrls: return tr("1ファイルのURL数の上限");
    case TSettingId::SplitBytes: return tr("1ファイルのバイト数の上限");
    case TSettingId::BaseUrl: return tr("公開先のURL");
    case TSettingId::LastmodZone: return tr("更新日のタイムゾーン");
    case TSettingId::NoCompression: return tr("圧縮した応答を受け取らない");
    case TSettingId::Indexable: return tr("検索エンジンに登録させたいページだけを載せる");
    case TSettingId::Gzip: return tr("gzipで圧縮して保存する（名前に .gz が付きます）");
    // Settings without a window name here fall back to their long option name.
    default: return TSettingsTable::Setting(id).Long;
    }
}

bool TCrawlSettingsDialog::LoadTableTexts(QTranslator& translator)
{
    // Loads the window's translation of the table's texts from resources into the caller's
    // translator and returns whether it loaded; nothing is installed here.
    return translator.load(QStringLiteral(":/i18n/window/lintrove-crawl_ja.qm"));
}

QString TCrawlSettingsDialog::ProblemText(const TSettingProblem& p)
{
    const TSetting& s = TSettingsTable::Setting(p.Id);
    using K = TSettingProblem::TKind;
    switch (p.Kind) {
    // None has no message and falls through to the empty string below.
    case K::None: break;
    case K::Number: return tr("%1 から %2 までの整数を入力してください").arg(Grouped(s.Min), Grouped(s.Max));
    case K::Blank: return tr("空にはできません");
    case K::Pattern:
        // A pattern error names the pattern, the offset of the error in it and the engine's
        // reason.
        return tr("正規表現 \"%1\" の位置 %2 に誤りがあります：%3").arg(p.Text).arg(p.Offset).arg(p.Reason);
    case K::UrlNotHttp: return tr("ホストを含む http または https の URL を入力してください");
    case K::UrlSpaces: return tr("空白や制御文字は使えません");
    case K::UrlPort: return tr("ポートが 1 から 65535 までの数値ではありません");
    case K::UrlHost: return tr("ホストが正しくありません");
    case K::UrlInvalid: return tr("正しい URL ではありません");
    case K::Unreadable: return tr("ファイル \"%1\" を読み込めません。%2").arg(p.Text, p.Reason);
    case K::HeaderNoColon:
    case K::HeaderName:
    // All three header problems share one message asking for the name-colon-value form.
    case K::HeaderLineBreak: return tr("「名前: 値」の形で入力してください");
    case K::Zone: return tr("local、utc、または +09:00 のような -12:00〜+14:00 の時差を入力してください");
    }
    return QString();
}

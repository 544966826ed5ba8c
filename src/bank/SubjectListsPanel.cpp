// The subject lists panel: its controls, the list rebuild, the totals and the mode and
// exam type changes. Editing lives in SubjectListsPanelEditing.cpp, the name panel and the
// commands in SubjectListsPanelCommands.cpp.

#include "bank/SubjectListsPanel.h"

#include "bank/Catalogue.h"
#include "bank/SubjectListsPanelParts.h"
#include "bank/SubjectMaintenance.h"
#include "platform/Dialogs.h"
#include "platform/QtText.h"
#include "platform/Session.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vexamo {

using namespace listparts;

namespace {

// Shows the catalogue's subjects in two tables: those included in the chosen exam type, with that
// exam's question counts, and the rest, with the bank's counts, each table with a total beneath
// it. BuildControls creates the widgets and wires their signals, BuildMenus adds the context
// menus, and ApplyRole sets what the current role may open and edit. RebuildLists is the central
// refresh: it refills both tables from the Session's catalogue and keeps includedRows_ and
// excludedRows_ (row to subject index) in step with them. It then restores the highlight, updates
// the totals and emits SelectedSubjectChanged. listsReady_ is cleared while the panel changes
// cells itself, and the selection handlers return early while it is false; mode and exam type
// changes both end in RebuildLists.
constexpr qint64 kNotANumberInTotal = 999999;
// Each count cell that does not read as an integer adds kNotANumberInTotal, which exceeds
// kLargestTotal, so the total label falls back to "0": counts 10 and "abc" give 10 + 999999 >
// 999998. The bank total uses the same limit.
constexpr qint64 kLargestTotal = 999998;

// Digits grouped by three with ".", the Spanish way, whatever the machine's locale.
QString WithThousands(quint64 value) {
    // Inserts from the right, so earlier positions stay valid: 1234567 gets a dot at 4
    // ("1234.567"), then at 1 ("1.234.567"), then at -2 the loop stops. Values below 1000 give at
    // <= 0 and get no dot.
    QString digits = QString::number(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char('.'));
    return digits;
}

QPushButton* MakeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Not auto-default, so giving the button focus does not also make it the one Return presses;
    // the name panel's Return is wired to its OK slot explicitly instead.
    button->setAutoDefault(false);
    return button;
}

// A subject list: a name column and a count column, one row selected at a time.
QTableWidget* MakeSubjectList(QWidget* parent, const QString& name, const QString& namesHeader,
                              const QString& countsHeader) {
    auto* list = new QTableWidget(0, 2, parent);
    list->setObjectName(name);
    list->setAccessibleName(namesHeader);
    list->setHorizontalHeaderLabels({namesHeader, countsHeader});
    list->setColumnWidth(0, 242);
    // The count column keeps its header readable whatever the font; the name column takes
    // whatever width the list has left.
    QHeaderView* header = list->horizontalHeader();
    list->setColumnWidth(1, std::max(105, header->sectionSizeHint(1)));
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setHighlightSections(false);
    list->verticalHeader()->hide();
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list for the next control: walking its cells would hold a keyboard user
    // inside it (the arrows move between the rows).
    list->setTabKeyNavigation(false);
    return list;
}

// A panel placed by hand over the lists, near the row it concerns.
QFrame* MakeFloatingPanel(QWidget* parent, const QString& name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    return panel;
}

// A caption followed by a count in `colour`, added to `layout` as one row; returns the count.
QLabel* AddTotalRow(QBoxLayout* layout, QWidget* parent, const QString& caption,
                    const QString& name, const QColor& colour) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, parent));
    auto* count = new QLabel(QStringLiteral("0"), parent);
    count->setObjectName(name);
    QPalette palette = count->palette();
    palette.setColor(QPalette::WindowText, colour);
    count->setPalette(palette);
    row->addWidget(count);
    row->addStretch();
    layout->addLayout(row);
    return count;
}

} // namespace

// maintenance_ is handed a callback to RebuildLists, so its operations refresh both tables.
// BuildControls must come before BuildMenus, whose menus attach to listaIn_, listaOut_ and
// comboExamenes_. ApplyRole comes last because it hides the floating panels and menus built by
// both. Until RebuildLists runs, each list holds only its empty row.
SubjectListsPanel::SubjectListsPanel(Session& session, QWidget* parent)
    : QWidget(parent), session_(session), maintenance_(std::make_unique<SubjectMaintenance>(
                                              session, this, [this] { RebuildLists(); })) {
    setObjectName(QStringLiteral("PanelListas"));
    BuildControls();
    BuildMenus();
    ApplyRole(session_.CurrentRole());
}

SubjectListsPanel::~SubjectListsPanel() = default;

// The upper part of the splitter holds two alternatives in one layout, panelIn_ and
// panelTestEspecifico_, and ModeChanged shows one at a time. The two floating panels have this
// widget as parent but sit in no layout, so they can be moved by hand.
void SubjectListsPanel::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* modeRow = new QHBoxLayout;
    testGeneral_ = new QRadioButton(QStringLiteral("General"), this);
    testGeneral_->setObjectName(QStringLiteral("TestGeneral"));
    // Starting in General mode keeps IsSpecificMode false at first, which matches
    // panelTestEspecifico_ being hidden below.
    testGeneral_->setChecked(true);
    testEspecifico_ = new QRadioButton(QStringLiteral("Específico"), this);
    testEspecifico_->setObjectName(QStringLiteral("TestEspecifico"));
    modeRow->addWidget(testGeneral_);
    modeRow->addWidget(testEspecifico_);
    modeRow->addStretch();
    layout->addLayout(modeRow);

    auto* examRow = new QHBoxLayout;
    auto* examLabel = new QLabel(QStringLiteral("Examen:"), this);
    comboExamenes_ = new QComboBox(this);
    comboExamenes_->setObjectName(QStringLiteral("ComboExamenes"));
    comboExamenes_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    examLabel->setBuddy(comboExamenes_);
    examRow->addWidget(examLabel);
    examRow->addWidget(comboExamenes_, 1);
    layout->addLayout(examRow);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("SplitterMaterias"));
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_, 1);

    // Upper part: the included list with its total, or the specific-test panel.
    auto* upper = new QWidget(splitter_);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);

    panelIn_ = new QWidget(upper);
    panelIn_->setObjectName(QStringLiteral("PanelMateriasIn"));
    auto* inLayout = new QVBoxLayout(panelIn_);
    inLayout->setContentsMargins(0, 0, 0, 0);
    listaIn_ = MakeSubjectList(panelIn_, QStringLiteral("ListaMateriasIn"),
                               QStringLiteral("Materias incluídas en este examen"),
                               QStringLiteral("Num. preguntas"));
    nameDelegate_ = new NameDelegate(listaIn_);
    listaIn_->setItemDelegateForColumn(0, nameDelegate_);
    // The count column's ellipsis callback receives the row it was clicked in, not a subject
    // index; EllipsisClick must map it through includedRows_.
    listaIn_->setItemDelegateForColumn(
        1, new EllipsisDelegate(listaIn_, [this](int row) { EllipsisClick(row); }));
    inLayout->addWidget(listaIn_, 1);
    labelPreguntasTest_ = AddTotalRow(inLayout, panelIn_, QStringLiteral("Total preguntas test:"),
                                      QStringLiteral("LabelPreguntasTest"), QColor(0, 128, 0));
    upperLayout->addWidget(panelIn_, 1);

    panelTestEspecifico_ = new QWidget(upper);
    panelTestEspecifico_->setObjectName(QStringLiteral("PanelTestEspecifico"));
    auto* specificLayout = new QVBoxLayout(panelTestEspecifico_);
    specificLayout->setContentsMargins(0, 0, 0, 0);
    auto* subjectRow = new QHBoxLayout;
    subjectRow->addWidget(new QLabel(QStringLiteral("Materia:"), panelTestEspecifico_));
    editMateria_ = new QLineEdit(panelTestEspecifico_);
    editMateria_->setObjectName(QStringLiteral("EditMateria"));
    // Read-only: in specific mode ListaMateriasOutCurrentChanged fills it with the name of
    // listaOut_'s current row.
    editMateria_->setReadOnly(true);
    subjectRow->addWidget(editMateria_, 1);
    specificLayout->addLayout(subjectRow);
    topicHost_ = new QWidget(panelTestEspecifico_);
    topicHost_->setObjectName(QStringLiteral("PanelTemas"));
    auto* topicLayout = new QVBoxLayout(topicHost_);
    topicLayout->setContentsMargins(0, 0, 0, 0);
    specificLayout->addWidget(topicHost_);
    specificLayout->addStretch();
    panelTestEspecifico_->hide();
    upperLayout->addWidget(panelTestEspecifico_, 1);

    // Lower part: the excluded (or available) subjects with the bank total.
    auto* lower = new QWidget(splitter_);
    auto* outLayout = new QVBoxLayout(lower);
    outLayout->setContentsMargins(0, 0, 0, 0);
    listaOut_ =
        MakeSubjectList(lower, QStringLiteral("ListaMateriasOut"),
                        QStringLiteral("Materias excluídas"), QStringLiteral("Preguntas disp."));
    listaOut_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The excluded list is never editable; ApplyRole changes the edit triggers of listaIn_ only.
    listaOut_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outLayout->addWidget(listaOut_, 1);
    labelPreguntasBD_ =
        AddTotalRow(outLayout, lower, QStringLiteral("Total preguntas disponibles:"),
                    QStringLiteral("LabelPreguntasBD"), QColor(128, 0, 0));
    progress_ = new QProgressBar(lower);
    progress_->setObjectName(QStringLiteral("BarraReparacion"));
    progress_->hide();
    outLayout->addWidget(progress_);

    // Floating panels, placed by hand near the row they concern.
    auto* numPanel = MakeFloatingPanel(this, QStringLiteral("PanelNumPreguntasTest"));
    auto* numLayout = new QHBoxLayout(numPanel);
    numLayout->setContentsMargins(4, 4, 4, 4);
    editNumPreguntas_ = new QSpinBox(numPanel);
    editNumPreguntas_->setObjectName(QStringLiteral("EditNumPreguntasTest"));
    // A spin box of 0 to 100 stepping by 5, e.g. 20 goes to 25 with one arrow press.
    editNumPreguntas_->setRange(0, 100);
    editNumPreguntas_->setSingleStep(5);
    numLayout->addWidget(editNumPreguntas_);
    auto* numOk =
        MakeButton(QStringLiteral("Aceptar"), QStringLiteral("BotonNumPreguntasOk"), numPanel);
    auto* numCancel =
        MakeButton(QStringLiteral("Cancelar"), QStringLiteral("BotonNumPreguntasCancel"), numPanel);
    numLayout->addWidget(numOk);
    numLayout->addWidget(numCancel);
    // Sized now because no layout will size it; it is placed by hand when shown.
    numPanel->adjustSize();
    numPanel->hide();
    panelNumPreguntas_ = numPanel;

    auto* namePanel = MakeFloatingPanel(this, QStringLiteral("PanelNuevoExamen"));
    auto* nameLayout = new QVBoxLayout(namePanel);
    nameLayout->setContentsMargins(6, 6, 6, 6);
    labelNuevoNombre_ = new QLabel(namePanel);
    labelNuevoNombre_->setObjectName(QStringLiteral("LabelNuevoNombre"));
    nameLayout->addWidget(labelNuevoNombre_);
    nuevoExamenEdit_ = new QLineEdit(namePanel);
    nuevoExamenEdit_->setObjectName(QStringLiteral("NuevoExamenEdit"));
    nameLayout->addWidget(nuevoExamenEdit_);
    auto* nameButtons = new QHBoxLayout;
    auto* nameOk =
        MakeButton(QStringLiteral("Aceptar"), QStringLiteral("BotonNuevoExamenOk"), namePanel);
    auto* nameCancel =
        MakeButton(QStringLiteral("Cancelar"), QStringLiteral("BotonNuevoExamenCancel"), namePanel);
    nameButtons->addStretch();
    nameButtons->addWidget(nameOk);
    nameButtons->addWidget(nameCancel);
    nameLayout->addLayout(nameButtons);
    namePanel->hide();
    panelNuevoExamen_ = namePanel;

    // Only one radio is connected: in an exclusive pair both buttons emit toggled on a switch, so
    // connecting both would run ModeChanged twice.
    connect(testEspecifico_, &QRadioButton::toggled, this, [this](bool) { ModeChanged(); });
    connect(comboExamenes_, &QComboBox::currentIndexChanged, this,
            &SubjectListsPanel::ExamTypeChanged);
    connect(listaIn_, &QTableWidget::itemChanged, this, &SubjectListsPanel::ListaMateriasInChange);
    connect(listaIn_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ListaMateriasInDblClick(row); });
    connect(listaOut_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ListaMateriasOutDblClick(row); });
    connect(listaOut_, &QTableWidget::currentCellChanged, this,
            [this](int, int, int, int) { ListaMateriasOutCurrentChanged(); });
    connect(listaIn_, &QTableWidget::itemSelectionChanged, this,
            [this] { ListSelectionChanged(listaIn_); });
    connect(listaOut_, &QTableWidget::itemSelectionChanged, this,
            [this] { ListSelectionChanged(listaOut_); });
    // editTitulo_ stays null until AttachCompanions supplies it, so subject changes before that
    // leave no title to update.
    connect(editMateria_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (editTitulo_)
            editTitulo_->setText(QStringLiteral("Test específico - ") + text);
    });
    connect(numOk, &QPushButton::clicked, this, &SubjectListsPanel::BotonNumPreguntasOkClick);
    connect(numCancel, &QPushButton::clicked, this,
            &SubjectListsPanel::BotonNumPreguntasCancelClick);
    connect(nameOk, &QPushButton::clicked, this, &SubjectListsPanel::BotonNuevoExamenOkClick);
    connect(nuevoExamenEdit_, &QLineEdit::returnPressed, this,
            &SubjectListsPanel::BotonNuevoExamenOkClick);
    connect(nameCancel, &QPushButton::clicked, this, &SubjectListsPanel::HideNamePanel);
    // Events of the name edit and of both lists' viewports pass through this panel's eventFilter
    // before reaching those widgets.
    nuevoExamenEdit_->installEventFilter(this);
    listaIn_->viewport()->installEventFilter(this);
    listaOut_->viewport()->installEventFilter(this);

    // Each list shows a blank, unselectable row until the first RebuildLists fills it.
    AddEmptyRow(listaIn_);
    AddEmptyRow(listaOut_);
}

void SubjectListsPanel::BuildMenus() {
    // Builds one context menu per list. Actions passed needsSubject true are also gathered into
    // subjectActions, which is returned with the menu and kept apart from those that need no
    // subject.
    auto makeListMenu = [this](QTableWidget* list, const QString& name,
                               const QString& nuevaPreguntaName) {
        auto* menu = new QMenu(this);
        menu->setObjectName(name);
        std::vector<QAction*> subjectActions;
        using Command = void (SubjectListsPanel::*)();
        auto add = [&](const QString& caption, const QString& objectName, Command command,
                       bool needsSubject) {
            QAction* action = menu->addAction(caption);
            action->setObjectName(objectName);
            connect(action, &QAction::triggered, this, [this, list, command] {
                // popupList_ is set before the command runs, so each Popup command knows which
                // list its menu was opened on.
                popupList_ = list;
                (this->*command)();
            });
            if (needsSubject)
                subjectActions.push_back(action);
        };
        add(QStringLiteral("Nueva materia"), name + QStringLiteral("NuevaMateria"),
            &SubjectListsPanel::PopupNuevaMateria, false);
        add(QStringLiteral("Añadir preguntas..."), nuevaPreguntaName,
            &SubjectListsPanel::PopupNuevaPregunta, true);
        add(QStringLiteral("Eliminar materia"), name + QStringLiteral("EliminarMateria"),
            &SubjectListsPanel::PopupEliminarMateria, true);
        add(QStringLiteral("Reiniciar preguntas"), name + QStringLiteral("ReiniciarPreguntas"),
            &SubjectListsPanel::PopupReiniciarPreguntas, true);
        add(QStringLiteral("Detectar y reparar errores"), name + QStringLiteral("Reparar"),
            &SubjectListsPanel::PopupRepararMateria, true);
        menu->addSeparator();
        // Only the import and export actions get an In or Out suffix; the other names derive from
        // the menu's own name.
        const QString side = list == listaIn_ ? QStringLiteral("In") : QStringLiteral("Out");
        add(QStringLiteral("Importar materia"), QStringLiteral("ImportarMateriaPopUp") + side,
            &SubjectListsPanel::PopupImportarMateria, false);
        add(QStringLiteral("Exportar materia"), QStringLiteral("ExportarMateriaPopUp") + side,
            &SubjectListsPanel::PopupExportarMateria, true);
        // customContextMenuRequested only fires under Qt::CustomContextMenu, which ApplyRole sets
        // for administrators alone.
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& pos) { ShowListMenu(list, pos); });
        return std::make_pair(menu, subjectActions);
    };
    std::tie(menuIn_, subjectActionsIn_) = makeListMenu(listaIn_, QStringLiteral("PopupMateriasIn"),
                                                        QStringLiteral("NuevaPreguntaIn"));
    std::tie(menuOut_, subjectActionsOut_) = makeListMenu(
        listaOut_, QStringLiteral("PopupMateriasOut"), QStringLiteral("NuevaPreguntaOut"));

    menuExamenes_ = new QMenu(this);
    menuExamenes_->setObjectName(QStringLiteral("PopupExamenes"));
    auto* nuevo = menuExamenes_->addAction(QStringLiteral("Nuevo tipo de examen"));
    nuevo->setObjectName(QStringLiteral("PopupExamenesNuevo"));
    popupEliminarExamen_ = menuExamenes_->addAction(QStringLiteral("Eliminar examen"));
    popupEliminarExamen_->setObjectName(QStringLiteral("PopupExamenesEliminar"));
    connect(nuevo, &QAction::triggered, this, &SubjectListsPanel::NuevoExamen);
    connect(popupEliminarExamen_, &QAction::triggered, this, &SubjectListsPanel::EliminarExamen);
    connect(comboExamenes_, &QWidget::customContextMenuRequested, this,
            &SubjectListsPanel::ShowExamMenu);
}

// ---------------------------------------------------------------------------------------
// Companions, role, queries

void SubjectListsPanel::AttachCompanions(QCheckBox* checkerNumPreguntas, QLineEdit* editTitulo,
                                         QAction* menuEliminarExamen) {
    // Any of the three companions may be null, and each use checks first. In specific mode the
    // count checkbox is forced on and disabled at once, as ModeChanged would do; the delete-exam
    // action is enabled only in general mode.
    checkerNumPreguntas_ = checkerNumPreguntas;
    editTitulo_ = editTitulo;
    menuEliminarExamen_ = menuEliminarExamen;
    const bool specific = IsSpecificMode();
    if (checkerNumPreguntas_ && specific)
        ForceCountCheck();
    if (menuEliminarExamen_)
        menuEliminarExamen_->setEnabled(!specific);
}

// A null widget is ignored. Otherwise the layout reparents it into topicHost_, and show() makes it
// visible even if it was hidden before.
void SubjectListsPanel::SetTopicOptions(QWidget* topicOptions) {
    if (!topicOptions)
        return;
    topicHost_->layout()->addWidget(topicOptions);
    topicOptions->show();
}

// Only kRoleAdministrator gets context menus and edit triggers on the included list. For other
// roles any open floating panel or menu is hidden, so nothing stays usable after a role change.
void SubjectListsPanel::ApplyRole(int currentRole) {
    admin_ = currentRole == kRoleAdministrator;
    const auto policy = admin_ ? Qt::CustomContextMenu : Qt::NoContextMenu;
    listaIn_->setContextMenuPolicy(policy);
    listaOut_->setContextMenuPolicy(policy);
    comboExamenes_->setContextMenuPolicy(policy);
    listaIn_->setEditTriggers(admin_ ? QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    if (!admin_) {
        panelNuevoExamen_->hide();
        panelNumPreguntas_->hide();
        menuIn_->hide();
        menuOut_->hide();
        menuExamenes_->hide();
    }
    // The administrator's commands act on the highlighted subject from the first moment.
    if (const int highlighted = HighlightedSubject();
        admin_ && highlighted >= 0 && highlighted != selectedSubject_)
        SetSelectedSubject(highlighted);
    // Item flags and ellipsis buttons follow the role.
    const bool ready = listsReady_;
    listsReady_ = false;
    // Only rows listed in includedRows_ are touched. When nothing is included the blank row is
    // skipped, because includedRows_ is then empty.
    for (int row = 0; row < static_cast<int>(includedRows_.size()); ++row) {
        for (int column = 0; column < 2; ++column) {
            QTableWidgetItem* item = listaIn_->item(row, column);
            if (!item)
                continue;
            Qt::ItemFlags flags = item->flags();
            flags.setFlag(Qt::ItemIsEditable, admin_);
            item->setFlags(flags);
            if (column == 1)
                item->setData(kEllipsisRole, admin_);
        }
    }
    listsReady_ = ready;
}

int SubjectListsPanel::SelectedExamType() const {
    return comboExamenes_->currentIndex();
}
bool SubjectListsPanel::IsSpecificMode() const {
    return testEspecifico_->isChecked();
}
int SubjectListsPanel::SelectedSubject() const {
    return selectedSubject_;
}

// Pairs each included subject index with its count cell, or -1 when the cell does not read as an
// integer: subjects 2 and 5 with "10" and "x" give {(2,10),(5,-1)}. In specific mode nothing is
// included, so the vector is empty.
std::vector<std::pair<int, int>> SubjectListsPanel::IncludedCounts() const {
    std::vector<std::pair<int, int>> counts;
    for (int row = 0; row < static_cast<int>(includedRows_.size()); ++row)
        counts.emplace_back(includedRows_[static_cast<std::size_t>(row)],
                            CellInteger(listaIn_->item(row, 1)).value_or(-1));
    return counts;
}

// Gives -1 when there is no current row or when it is the blank row, since that row lies past
// excludedRows_.
int SubjectListsPanel::CurrentAvailableSubject() const {
    return RowSubject(listaOut_, listaOut_->currentRow());
}

QString SubjectListsPanel::EditMateriaText() const {
    return editMateria_->text();
}
std::uint32_t SubjectListsPanel::LargestSubject() const {
    return largestSubject_;
}

int SubjectListsPanel::IncludedPanelHeight() const {
    // value(0) yields 0 when the splitter reports no sizes.
    return splitter_->sizes().value(0);
}

void SubjectListsPanel::SetIncludedPanelHeight(int height) {
    if (height <= 0)
        return;
    // The height is clamped so each part keeps its minimum. With a total of 500, an upper need of
    // 100 and a lower need of 150, high is 350 and a request of 400 becomes 350. high is at least
    // low, as std::clamp requires; when the total is still 0, the lower part gets 1.
    const QList<int> sizes = splitter_->sizes();
    int total = 0;
    for (const int size : sizes)
        total += size;
    if (total > 0) {
        // Neither part may be squeezed below what it needs to show.
        const auto needed = [](const QWidget* part) {
            return std::max(part->minimumSizeHint().height(), part->minimumHeight());
        };
        const int low = needed(splitter_->widget(0));
        const int high = std::max(low, total - needed(splitter_->widget(1)));
        height = std::clamp(height, low, high);
    }
    splitter_->setSizes({height, std::max(total - height, 1)});
}

// Checking one radio unchecks the other. If the mode really changes, toggled fires and ModeChanged
// runs.
void SubjectListsPanel::SetSpecificMode(bool specific) {
    (specific ? testEspecifico_ : testGeneral_)->setChecked(true);
}

QString SubjectListsPanel::ExamTypeName(int examType) const {
    const Catalogue& catalogue = session_.GetCatalogue();
    // Out-of-range indexes give an empty name, including -1 from an empty combo box.
    if (examType < 0 || examType >= catalogue.ExamTypeCount())
        return {};
    return ToQString(catalogue.examTypes[static_cast<std::size_t>(examType)].Name());
}

const std::vector<int>& SubjectListsPanel::RowsOf(const QTableWidget* list) const {
    // Any list other than listaIn_ maps to excludedRows_.
    return list == listaIn_ ? includedRows_ : excludedRows_;
}

int SubjectListsPanel::RowSubject(const QTableWidget* list, int row) const {
    const std::vector<int>& rows = RowsOf(list);
    // The blank row of an empty list lies past its rows vector (size 0), so it maps to -1.
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return -1;
    return rows[static_cast<std::size_t>(row)];
}

QString SubjectListsPanel::RowName(const QTableWidget* list, int row) const {
    const QTableWidgetItem* item = list->item(row, 0);
    return item ? item->text() : QString();
}

void SubjectListsPanel::SetSelectedSubject(int subject) {
    // The signal is emitted even when the subject is unchanged; callers that care compare against
    // selectedSubject_ first.
    selectedSubject_ = subject;
    emit SelectedSubjectChanged(subject);
}

// ---------------------------------------------------------------------------------------
// Building the lists

void SubjectListsPanel::FillExamList() {
    // Signals are blocked so that clearing and refilling does not call ExamTypeChanged for each
    // item. The caller must rebuild the lists afterwards.
    const QSignalBlocker blocker(comboExamenes_);
    comboExamenes_->clear();
    const Catalogue& catalogue = session_.GetCatalogue();
    for (int e = 0; e < catalogue.ExamTypeCount(); ++e)
        comboExamenes_->addItem(ExamTypeName(e));
    comboExamenes_->setCurrentIndex(comboExamenes_->count() > 0 ? 0 : -1);
}

// With ellipsis false both cells are made non-editable. With true they keep the item's default
// flags and the count cell carries kEllipsisRole; RebuildLists passes admin_ here for included
// rows.
void SubjectListsPanel::AddRow(QTableWidget* list, const QString& name, const QString& value,
                               bool ellipsis) {
    const int row = list->rowCount();
    list->insertRow(row);
    auto* nameItem = new QTableWidgetItem(name);
    auto* valueItem = new QTableWidgetItem(value);
    if (!ellipsis) {
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        valueItem->setFlags(valueItem->flags() & ~Qt::ItemIsEditable);
    } else {
        valueItem->setData(kEllipsisRole, true);
    }
    list->setItem(row, 0, nameItem);
    list->setItem(row, 1, valueItem);
}

void SubjectListsPanel::AddEmptyRow(QTableWidget* list) {
    AddRow(list, {}, {}, false);
    // The empty row names no subject, so it is never the highlighted one.
    const int row = list->rowCount() - 1;
    for (int column = 0; column < list->columnCount(); ++column) {
        QTableWidgetItem* item = list->item(row, column);
        // Without ItemIsSelectable the row can never be highlighted, so HighlightedRow cannot
        // return it.
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    }
}

// Unlike ApplyRole, this sets listsReady_ back to true unconditionally once the text is set.
void SubjectListsPanel::SetCellQuietly(QTableWidgetItem* item, const QString& text) {
    listsReady_ = false;
    item->setText(text);
    listsReady_ = true;
}

void SubjectListsPanel::ReportCatalogueError() {
    session_.GetDialogs().Error(this,
                                QString::fromStdString(session_.GetCatalogue().ErrorString()));
}

void SubjectListsPanel::RebuildLists() {
    // The subject highlighted now stays highlighted wherever the rebuild puts it.
    const int highlighted = HighlightedSubject();
    // When nothing is highlighted, the last selected subject is kept instead.
    const int keep = highlighted >= 0 ? highlighted : selectedSubject_;
    listsReady_ = false;
    // The count panel and countRow_ refer to a row that the rebuild may remove or move.
    panelNumPreguntas_->hide();
    countRow_ = -1;
    // Read before the tables are cleared, because after clearing the row means nothing.
    const int keepOut = RowSubject(listaOut_, listaOut_->currentRow());
    {
        // The current row is set once, below, not for every row added.
        const QSignalBlocker blockOut(listaOut_);
        const QSignalBlocker blockIn(listaIn_);
        listaIn_->setRowCount(0);
        listaOut_->setRowCount(0);
        includedRows_.clear();
        excludedRows_.clear();
        largestSubject_ = 0;

        const Catalogue& catalogue = session_.GetCatalogue();
        const int exam = SelectedExamType();
        // In specific mode record stays null, so every subject goes to listaOut_, whose header
        // then reads "available".
        const ExamTypeRecord* record =
            !IsSpecificMode() && exam >= 0 && exam < catalogue.ExamTypeCount()
                ? &catalogue.examTypes[static_cast<std::size_t>(exam)]
                : nullptr;
        // Subjects past kMaxSubjects are never listed, and neither do they count towards
        // largestSubject_.
        for (int i = 0; i < catalogue.SubjectCount() && i < kMaxSubjects; ++i) {
            const SubjectRecord& subject = catalogue.subjects[static_cast<std::size_t>(i)];
            const QString name = ToQString(catalogue.subjectNames[static_cast<std::size_t>(i)]);
            if (record && record->IsIncluded(i)) {
                // Included rows show the exam's own count for the subject; excluded rows show how
                // many questions the bank holds.
                AddRow(listaIn_, name, QString::number(record->QuestionsFor(i)), admin_);
                includedRows_.push_back(i);
            } else {
                AddRow(listaOut_, name, QString::number(subject.QuestionCount()), false);
                excludedRows_.push_back(i);
            }
            largestSubject_ = std::max(largestSubject_, subject.QuestionCount());
        }
        if (includedRows_.empty())
            AddEmptyRow(listaIn_);
        if (excludedRows_.empty())
            AddEmptyRow(listaOut_);
        HighlightAfterRebuild(keep, keepOut);
    }
    // Totals are computed after the signal blockers end; listsReady_ is set before
    // SetSelectedSubject so that slots reacting to it see ready lists.
    UpdateTestTotal();
    UpdateBankTotal();
    listsReady_ = true;
    const int shown = HighlightedSubject();
    // With nothing highlighted, subject 0 is reported, even when the catalogue has no subjects.
    SetSelectedSubject(shown >= 0 ? shown : 0);
    // Called by hand because currentCellChanged was blocked during the rebuild; in specific mode
    // it refreshes EditMateria.
    ListaMateriasOutCurrentChanged();
}

// Example: subject 3 at excluded row 2 gives inRow -1 and outRow 2. listaIn_ still gets row 0 as
// its current cell, which always exists, if only as the blank row, and then loses its selection;
// listaOut_ gets row 2.
void SubjectListsPanel::HighlightAfterRebuild(int subject, int keepOut) {
    auto rowOf = [](const std::vector<int>& rows, int wanted) {
        const auto it = std::find(rows.begin(), rows.end(), wanted);
        return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    };
    int inRow = rowOf(includedRows_, subject);
    int outRow = rowOf(excludedRows_, subject);
    if (inRow < 0 && outRow < 0) {
        // The subject is gone (deleted, or there never was one): the first one shown.
        if (!includedRows_.empty())
            inRow = 0;
        else if (!excludedRows_.empty())
            outRow = 0;
    }
    // setCurrentCell also selects the row, which is why the selections are cleared afterwards
    // wherever the subject is not.
    listaIn_->setCurrentCell(std::max(inRow, 0), 0);
    // The excluded list keeps its current row when the highlight is in the other list, so
    // that the specific test's subject does not move behind the user's back.
    const int keptOut = rowOf(excludedRows_, keepOut);
    listaOut_->setCurrentCell(outRow >= 0 ? outRow : std::max(keptOut, 0), 0);
    if (inRow < 0)
        listaIn_->clearSelection();
    if (outRow < 0)
        listaOut_->clearSelection();
    if (inRow >= 0)
        listaIn_->scrollToItem(listaIn_->item(inRow, 0));
    if (outRow >= 0)
        listaOut_->scrollToItem(listaOut_->item(outRow, 0));
}

int SubjectListsPanel::HighlightedRow(const QTableWidget* list) const {
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    // Only the first selected index is read; in single selection every selected index lies in the
    // same row.
    return selected.isEmpty() ? -1 : selected.front().row();
}

int SubjectListsPanel::HighlightedSubject() const {
    // listaIn_ is asked first. ListSelectionChanged clears the other list, so normally at most one
    // list has a selection.
    for (const QTableWidget* list : {listaIn_, listaOut_})
        if (const int subject = RowSubject(list, HighlightedRow(list)); subject >= 0)
            return subject;
    return -1;
}

void SubjectListsPanel::ListSelectionChanged(QTableWidget* list) {
    // Selections made during a rebuild or a quiet cell change are ignored.
    if (!listsReady_)
        return;
    const int subject = RowSubject(list, HighlightedRow(list));
    if (subject < 0)
        return;
    QTableWidget* other = list == listaIn_ ? listaOut_ : listaIn_;
    // Only one subject is highlighted across both lists at any time.
    other->clearSelection();
    // Other roles have no subject commands; their clicks leave SelectedSubject alone.
    if (admin_ && subject != selectedSubject_)
        SetSelectedSubject(subject);
}

void SubjectListsPanel::UpdateTestTotal() {
    qint64 sum = 0;
    for (int row = 0; row < listaIn_->rowCount(); ++row) {
        const std::optional<int> value = CellInteger(listaIn_->item(row, 1));
        sum += value ? *value : kNotANumberInTotal;
    }
    // Any sum over kLargestTotal is shown as "0".
    labelPreguntasTest_->setText(sum > kLargestTotal ? QStringLiteral("0") : QString::number(sum));
}

void SubjectListsPanel::UpdateBankTotal() {
    quint64 sum = 0;
    // Counts every subject in the catalogue, including any past kMaxSubjects that the lists omit.
    // With the limit, WithThousands sees at most 999998, which shows as "999.998".
    for (const SubjectRecord& subject : session_.GetCatalogue().subjects)
        sum += subject.QuestionCount();
    labelPreguntasBD_->setText(sum > static_cast<quint64>(kLargestTotal) ? QStringLiteral("0")
                                                                         : WithThousands(sum));
}

void SubjectListsPanel::MakeCurrentSubjectRow(QTableWidget* list, int subject) {
    const std::vector<int>& rows = RowsOf(list);
    const auto it = std::find(rows.begin(), rows.end(), subject);
    // Does nothing if the subject is not in that list.
    if (it == rows.end())
        return;
    const int row = static_cast<int>(it - rows.begin());
    list->setCurrentCell(row, 0);
    list->scrollToItem(list->item(row, 0));
}

// ---------------------------------------------------------------------------------------
// Mode, exam type, title

void SubjectListsPanel::RefreshDefaultTitle() {
    // An empty title is left empty. Only a title that already has text is rewritten to the default
    // for the current mode.
    if (!editTitulo_ || editTitulo_->text().isEmpty())
        return;
    editTitulo_->setText(
        IsSpecificMode() ? QStringLiteral("Test específico - ") + editMateria_->text()
                         : QStringLiteral("Test general - ") + ExamTypeName(SelectedExamType()));
}

void SubjectListsPanel::ModeChanged() {
    const bool specific = IsSpecificMode();
    listaOut_->horizontalHeaderItem(0)->setText(specific ? QStringLiteral("Materias disponibles")
                                                         : QStringLiteral("Materias excluídas"));
    panelIn_->setVisible(!specific);
    panelTestEspecifico_->setVisible(specific);
    // Entering specific mode saves the checkbox state and forces it on. Leaving it restores the
    // saved state and enables the checkbox again.
    if (checkerNumPreguntas_) {
        if (specific) {
            ForceCountCheck();
        } else {
            checkerNumPreguntas_->setChecked(rememberedForce_);
            checkerNumPreguntas_->setEnabled(true);
        }
    }
    if (menuEliminarExamen_)
        menuEliminarExamen_->setEnabled(!specific);
    popupEliminarExamen_->setEnabled(!specific);
    RebuildLists(); // in specific mode this also shows the current subject in EditMateria
    // Runs after the rebuild because the specific title takes its subject from editMateria_.
    RefreshDefaultTitle();
}

void SubjectListsPanel::ForceCountCheck() {
    // Requires checkerNumPreguntas_ to be non-null; both callers check it first.
    rememberedForce_ = checkerNumPreguntas_->isChecked();
    checkerNumPreguntas_->setChecked(true);
    checkerNumPreguntas_->setEnabled(false);
}

void SubjectListsPanel::ExamTypeChanged(int index) {
    RebuildLists();
    // Unlike RefreshDefaultTitle, this rewrites the title even when it is empty.
    if (editTitulo_)
        editTitulo_->setText(QStringLiteral("Test general - ") + ExamTypeName(index));
}

void SubjectListsPanel::SelectExamType(int index) {
    {
        const QSignalBlocker blocker(comboExamenes_);
        // Signals are blocked so ExamTypeChanged runs exactly once, even when the index equals the
        // current one and no signal would fire.
        comboExamenes_->setCurrentIndex(index);
    }
    // Reads back the index the combo box actually holds rather than the one requested.
    ExamTypeChanged(comboExamenes_->currentIndex());
}

void SubjectListsPanel::ListaMateriasOutCurrentChanged() {
    // Only in specific mode; the blank row yields an empty name.
    if (!listsReady_ || !IsSpecificMode())
        return;
    editMateria_->setText(RowName(listaOut_, listaOut_->currentRow()));
}

} // namespace vexamo

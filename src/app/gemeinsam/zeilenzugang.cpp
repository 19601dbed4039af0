#include "app/gemeinsam/zeilenzugang.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <optional>

namespace gemeinsam {

namespace {

Zeilenquelle* quelleVon(QAbstractItemView* liste) { return dynamic_cast<Zeilenquelle*>(liste); }

QRect global(QAbstractItemView* liste, const QRect& feld) {
    if (!liste || feld.isEmpty()) return {};
    return QRect(liste->viewport()->mapToGlobal(feld.topLeft()), feld.size());
}

class Zeilenzugang;

// One action of a row: a push button that exists only for the reader.
class Aktionszugang : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    Aktionszugang(QAbstractItemView* liste, const QPersistentModelIndex& zeile, QString schluessel)
        : liste_(liste), zeile_(zeile), schluessel_(std::move(schluessel)) {}

    std::optional<Zeilenaktion> aktion() const {
        if (!isValid()) return std::nullopt;
        for (const Zeilenaktion& a : quelleVon(liste_)->zeilenaktionen(zeile_.row()))
            if (a.schluessel == schluessel_) return a;
        return std::nullopt;
    }

    bool isValid() const override { return liste_ && zeile_.isValid() && quelleVon(liste_); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return liste_ ? liste_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text art) const override {
        const auto a = aktion();
        if (!a) return {};
        return art == QAccessible::Name ? a->name : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto a = aktion();
        return a ? global(liste_, a->feld) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::PushButton; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const auto a = aktion();
        if (!a) {
            s.invalid = true;
            return s;
        }
        s.disabled = !a->aktiv;
        s.focusable = a->aktiv;
        s.invisible = a->feld.isEmpty() || !liste_->isVisible();
        s.offscreen = !liste_->viewport()->rect().intersects(a->feld);
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType art) override {
        return art == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                   : nullptr;
    }

    QStringList actionNames() const override {
        const auto a = aktion();
        return a && a->aktiv ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& name) override {
        const auto a = aktion();
        if (name != pressAction() || !a || !a->aktiv) return;
        // The action may rebuild the list and delete this interface.
        QPointer<QAbstractItemView> liste = liste_;
        const QPersistentModelIndex zeile = zeile_;
        const QString schluessel = schluessel_;
        QTimer::singleShot(0, liste, [liste, zeile, schluessel] {
            if (liste && zeile.isValid())
                if (Zeilenquelle* q = quelleVon(liste))
                    q->zeilenaktionAusloesen(zeile.row(), schluessel);
        });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const QString& schluessel() const { return schluessel_; }
    QPersistentModelIndex zeile() const { return zeile_; }

private:
    QPointer<QAbstractItemView> liste_;
    QPersistentModelIndex zeile_;
    QString schluessel_;
};

// One row: a list item named by the model's display text, its actions as children.
class Zeilenzugang : public QAccessibleInterface {
public:
    Zeilenzugang(QAbstractItemView* liste, const QModelIndex& zeile)
        : liste_(liste), zeile_(zeile) {}
    ~Zeilenzugang() override {
        for (QAccessible::Id id : std::as_const(aktionen_))
            QAccessible::deleteAccessibleInterface(id);
    }

    QList<Zeilenaktion> aktionen() const {
        return isValid() ? quelleVon(liste_)->zeilenaktionen(zeile_.row()) : QList<Zeilenaktion>();
    }

    bool isValid() const override { return liste_ && zeile_.isValid() && quelleVon(liste_); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return liste_ ? liste_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override {
        const auto liste = aktionen();
        for (int i = 0; i < liste.size(); ++i)
            if (global(liste_, liste.at(i).feld).contains(x, y)) return child(i);
        return nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(liste_.data());
    }
    QAccessibleInterface* child(int i) const override {
        const auto liste = aktionen();
        if (i < 0 || i >= liste.size()) return nullptr;
        const QString& schluessel = liste.at(i).schluessel;
        auto stelle = aktionen_.constFind(schluessel);
        if (stelle != aktionen_.constEnd()) return QAccessible::accessibleInterface(*stelle);
        auto* neu = new Aktionszugang(liste_, zeile_, schluessel);
        aktionen_.insert(schluessel, QAccessible::registerAccessibleInterface(neu));
        return neu;
    }
    int childCount() const override { return int(aktionen().size()); }
    int indexOfChild(const QAccessibleInterface* kind) const override {
        const auto* a = dynamic_cast<const Aktionszugang*>(kind);
        if (!a || a->zeile() != zeile_) return -1;
        const auto liste = aktionen();
        for (int i = 0; i < liste.size(); ++i)
            if (liste.at(i).schluessel == a->schluessel()) return i;
        return -1;
    }
    QString text(QAccessible::Text art) const override {
        if (!isValid() || art != QAccessible::Name) return {};
        return zeile_.data(Qt::AccessibleTextRole).toString().isEmpty()
                   ? zeile_.data(Qt::DisplayRole).toString()
                   : zeile_.data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return isValid() ? global(liste_, liste_->visualRect(zeile_)) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        s.focused = liste_->hasFocus() && liste_->currentIndex() == zeile_;
        s.selected = liste_->selectionModel() && liste_->selectionModel()->isSelected(zeile_);
        s.offscreen = !liste_->viewport()->rect().intersects(liste_->visualRect(zeile_));
        return s;
    }

    QPersistentModelIndex zeile() const { return zeile_; }
    // Whether this face still stands for row `nummer` of the list's current model:
    // a reset or a new model leaves a cached face pointing elsewhere or nowhere.
    bool stehtFuer(int nummer) const {
        return isValid() && zeile_.model() == liste_->model() && zeile_.row() == nummer &&
               zeile_.parent() == liste_->rootIndex();
    }
    QAccessibleInterface* aktionMit(const QString& schluessel) const {
        const auto liste = aktionen();
        for (int i = 0; i < liste.size(); ++i)
            if (liste.at(i).schluessel == schluessel) return child(i);
        return nullptr;
    }

private:
    QPointer<QAbstractItemView> liste_;
    QPersistentModelIndex zeile_;
    mutable QHash<QString, QAccessible::Id> aktionen_;
};

QAccessibleInterface* Aktionszugang::parent() const {
    if (!liste_) return nullptr;
    QAccessibleInterface* l = QAccessible::queryAccessibleInterface(liste_.data());
    return l && zeile_.isValid() ? l->child(zeile_.row()) : l;
}

class Listenzugang;

// Follows the model (rows that went away take their interfaces with them) and the
// keyboard (a real row button in focus is announced as that row's action).
class Listenwaechter : public QObject {
public:
    Listenwaechter(QAbstractItemView* liste, Listenzugang* zugang);

    // The model whose changes empty the cache; none before the first reader asks.
    QAbstractItemModel* modell() const { return modell_; }
    void beobachte(QAbstractItemModel* modell);

private:
    void fokusWechsel(QWidget* neu);

    QAbstractItemView* liste_;
    Listenzugang* zugang_;
    QPointer<QAbstractItemModel> modell_;
    QList<QMetaObject::Connection> verbindungen_;
};

class Listenzugang : public QAccessibleWidget {
public:
    explicit Listenzugang(QAbstractItemView* liste)
        : QAccessibleWidget(liste, QAccessible::List), waechter_(new Listenwaechter(liste, this)) {}
    ~Listenzugang() override {
        delete waechter_;
        vergiss();
    }

    QAbstractItemView* liste() const { return static_cast<QAbstractItemView*>(widget()); }

    void vergiss() {
        const auto ids = zeilen_.values();
        zeilen_.clear();
        for (QAccessible::Id id : ids) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override {
        folgeModell();
        return liste()->model() ? liste()->model()->rowCount(liste()->rootIndex()) : 0;
    }
    QAccessibleInterface* child(int i) const override {
        if (i < 0 || i >= childCount()) return nullptr;
        auto stelle = zeilen_.find(i);
        if (stelle != zeilen_.end()) {
            // Checked on every hand-out, so no order of calls (a name given before
            // the model, a model replaced, a change no signal told of) leaves a row
            // behind that stands for nothing.
            auto* z = static_cast<Zeilenzugang*>(QAccessible::accessibleInterface(*stelle));
            if (z && z->stehtFuer(i)) return z;
            const QAccessible::Id alt = *stelle;
            zeilen_.erase(stelle);
            QAccessible::deleteAccessibleInterface(alt);
        }
        auto* neu = new Zeilenzugang(liste(), liste()->model()->index(i, 0, liste()->rootIndex()));
        zeilen_.insert(i, QAccessible::registerAccessibleInterface(neu));
        return neu;
    }
    int indexOfChild(const QAccessibleInterface* kind) const override {
        folgeModell();
        const auto* z = dynamic_cast<const Zeilenzugang*>(kind);
        return z && z->zeile().isValid() && z->zeile().model() == liste()->model()
                   ? z->zeile().row()
                   : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint punkt = liste()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = liste()->indexAt(punkt);
        if (!index.isValid()) return nullptr;
        QAccessibleInterface* zeile = child(index.row());
        QAccessibleInterface* aktion = zeile ? zeile->childAt(x, y) : nullptr;
        return aktion ? aktion : zeile;
    }
    QAccessibleInterface* focusChild() const override {
        QWidget* fokus = QApplication::focusWidget();
        if (auto* aktion = aktionMitFokus(fokus)) return aktion;
        if (fokus == liste() && liste()->currentIndex().isValid())
            return child(liste()->currentIndex().row());
        return nullptr;
    }

    // The row action a real button stands for, when a row's button has the focus.
    QAccessibleInterface* aktionMitFokus(QWidget* fokus) const {
        auto* knopf = qobject_cast<QAbstractButton*>(fokus);
        if (!knopf || !liste()->viewport()->isAncestorOf(knopf)) return nullptr;
        const QPoint mitte = knopf->mapTo(liste()->viewport(), knopf->rect().center());
        const QModelIndex index = liste()->indexAt(mitte);
        if (!index.isValid()) return nullptr;
        auto* zeile = static_cast<Zeilenzugang*>(child(index.row()));
        return zeile ? zeile->aktionMit(knopf->objectName()) : nullptr;
    }

private:
    // The cache belongs to the model the view shows now: a face made while the
    // view still showed another (its initial empty one included) would watch
    // that one and never hear of the rows it is asked about.
    void folgeModell() const {
        QAbstractItemModel* jetzt = liste()->model();
        if (jetzt == waechter_->modell()) return;
        const_cast<Listenzugang*>(this)->vergiss();
        waechter_->beobachte(jetzt);
    }

    Listenwaechter* waechter_;
    mutable QHash<int, QAccessible::Id> zeilen_;
};

Listenwaechter::Listenwaechter(QAbstractItemView* liste, Listenzugang* zugang)
    : liste_(liste), zugang_(zugang) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* neu) { fokusWechsel(neu); });
}

void Listenwaechter::beobachte(QAbstractItemModel* modell) {
    for (const QMetaObject::Connection& v : std::as_const(verbindungen_)) disconnect(v);
    verbindungen_.clear();
    modell_ = modell;
    if (!modell) return;
    // Rows are cached by their position; any change of positions starts afresh.
    const auto vergiss = [this] { zugang_->vergiss(); };
    verbindungen_ << connect(modell, &QAbstractItemModel::modelReset, this, vergiss)
                  << connect(modell, &QAbstractItemModel::layoutChanged, this, vergiss)
                  << connect(modell, &QAbstractItemModel::rowsInserted, this, vergiss)
                  << connect(modell, &QAbstractItemModel::rowsRemoved, this, vergiss)
                  << connect(modell, &QAbstractItemModel::rowsMoved, this, vergiss);
}

void Listenwaechter::fokusWechsel(QWidget* neu) {
    if (!QAccessible::isActive() || !neu || !liste_->viewport()->isAncestorOf(neu)) return;
    if (QAccessibleInterface* aktion = zugang_->aktionMitFokus(neu)) {
        QAccessibleEvent ereignis(aktion, QAccessible::Focus);
        QAccessible::updateAccessibility(&ereignis);
    }
}

QAccessibleInterface* fabrik(const QString&, QObject* objekt) {
    auto* liste = qobject_cast<QAbstractItemView*>(objekt);
    if (!liste || !quelleVon(liste)) return nullptr;
    return new Listenzugang(liste);
}

}  // namespace

void zeilenzugangEinrichten() {
    static const bool eingerichtet = [] {
        QAccessible::installFactory(fabrik);
        return true;
    }();
    Q_UNUSED(eingerichtet);
}

}  // namespace gemeinsam

// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// When the day begins, in Preferences.
#include "qt/dialogs/day_rule_group.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <vector>

#include "calendar/day_rule.h"
#include "qt/platform/qt_text.h"
#include "settings/setting_store.h"
#include "state/reader_state.h"

namespace {

// Builds the Preferences group for when and where the day begins, and shows at once what the
// entries mean today. Each edit runs Update, which reads the fields through ReadPlace and rewrites
// two labels: the place with its evening times, and a note with the fault or the fallback.
// Settings stay untouched until Accept, which reads the fields again and stores them only if they
// are sound. Coordinates are whole millionths of a degree, with kNoCoordinate standing for an
// empty field.
QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// No coordinate gives an empty field and not a number. Accept compares against this same text to
// see whether a field was edited, so both uses must format alike.
QString Stored(int32_t value) {
    return value == kNoCoordinate ? QString() : QString::fromStdString(CoordinateText(value));
}

}  // namespace

// This object and its box are both children of `parent`, so Qt deletes them with it. The fields
// belong to the box.
DayRuleGroup::DayRuleGroup(QWidget* parent) : QObject(parent) {
    box_ = new QGroupBox(TrQ("Day"), parent);
    auto* form = new QFormLayout(box_);
    rule_ = new QComboBox(box_);
    rule_->setObjectName(QStringLiteral("DayBegins"));
    rule_->addItem(TrQ("Midnight"), static_cast<int>(DayBegins::Midnight));
    rule_->addItem(TrQ("Sunset"), static_cast<int>(DayBegins::Sunset));
    rule_->addItem(TrQ("Nightfall (the sun 8.5\u00B0 below the horizon)"),
                   static_cast<int>(DayBegins::Nightfall));
    rule_->addItem(TrQ("Nightfall by three medium stars (7.083\u00B0)"),
                   static_cast<int>(DayBegins::ThreeStars));
    for (DayBegins fixed :
         {DayBegins::SunsetPlus42, DayBegins::SunsetPlus50, DayBegins::SunsetPlus72}) {
        // The minutes come from the rule itself, so the label cannot differ from the rule's own
        // figure.
        rule_->addItem(TrQ("%1 minutes after sunset").arg(EveningRuleOf(fixed).minutesAfter),
                       static_cast<int>(fixed));
    }
    // The entry is found by its enum value, so the order of the list can change without harm to
    // the stored choice.
    rule_->setCurrentIndex(rule_->findData(static_cast<int>(gReader.settings.dayBegins)));
    form->addRow(TrQ("The day &begins at:"), rule_);

    // Empty fields take the time zone's city, whose coordinates stand in them greyed.
    const DayPlace zone = ZoneDayPlace();
    latitude_ = new QLineEdit(Stored(gReader.settings.latitude), box_);
    latitude_->setObjectName(QStringLiteral("Latitude"));
    longitude_ = new QLineEdit(Stored(gReader.settings.longitude), box_);
    longitude_->setObjectName(QStringLiteral("Longitude"));
    if (zone.known) {
        // Six decimals show the same millionths of a degree that the settings hold.
        latitude_->setPlaceholderText(QString::number(zone.place.latitude, 'f', 6));
        longitude_->setPlaceholderText(QString::number(zone.place.longitude, 'f', 6));
    }
    form->addRow(TrQ("&Latitude (\u00B0 north):"), latitude_);
    form->addRow(TrQ("L&ongitude (\u00B0 east):"), longitude_);
    place_ = new QLabel(box_);
    place_->setObjectName(QStringLiteral("DayPlace"));
    place_->setWordWrap(true);
    form->addRow(place_);
    note_ = new QLabel(box_);
    note_->setObjectName(QStringLiteral("DayRuleNote"));
    note_->setWordWrap(true);
    form->addRow(note_);

    // Connected only when the widgets are all made and filled, because Update reads each field and
    // writes both labels. The call below fills the labels for the first time.
    connect(rule_, &QComboBox::currentIndexChanged, this, [this] { Update(); });
    connect(latitude_, &QLineEdit::textChanged, this, [this] { Update(); });
    connect(longitude_, &QLineEdit::textChanged, this, [this] { Update(); });
    Update();
}

// True with both values at kNoCoordinate means the time zone's city. After false the values may be
// half filled and must not be used: latitude 31.778 with an empty longitude sets *latitude, then
// fails on the pair.
bool DayRuleGroup::ReadPlace(int32_t* latitude, int32_t* longitude, QString* fault) const {
    *latitude = *longitude = kNoCoordinate;
    const QString lat = latitude_->text().trimmed(), lon = longitude_->text().trimmed();
    if (!lat.isEmpty() && !ParseCoordinate(lat.toStdU16String(), kMaxLatitude, latitude)) {
        *fault = TrQ("The latitude is decimal degrees from -90 to 90, north positive.");
        return false;
    }
    if (!lon.isEmpty() && !ParseCoordinate(lon.toStdU16String(), kMaxLongitude, longitude)) {
        *fault = TrQ("The longitude is decimal degrees from -180 to 180, east positive.");
        return false;
    }
    if (lat.isEmpty() != lon.isEmpty()) {
        *fault =
            TrQ("Give both the latitude and the longitude, or neither for the time zone's city.");
        return false;
    }
    return true;
}

void DayRuleGroup::Update() {
    const auto rule = static_cast<DayBegins>(rule_->currentData().toInt());
    int32_t lat = kNoCoordinate, lon = kNoCoordinate;
    QString fault;
    // The zone's city is the starting point, and a full typed pair replaces it. While the entry
    // has a fault the city stays, and the note tells what is wrong.
    DayPlace place = ZoneDayPlace();
    // Testing the latitude is enough, since ReadPlace succeeds only with both coordinates or
    // neither.
    if (ReadPlace(&lat, &lon, &fault) && lat != kNoCoordinate) {
        place.known = true;
        place.fromSettings = true;
        // Back from millionths to degrees: 31778000 becomes 31.778.
        place.place = GeoPlace{lat / 1e6, lon / 1e6};
    }
    QString text =
        place.known ? Text(PlaceCoordinatesText(place.place)) + QStringLiteral(", ") : QString();
    text += Text(PlaceSourceText(place)) + QLatin1Char('.');
    // Without coordinates the note opens with the source's words.
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    const ClockReading clock = ReadLocalClock();
    if (place.known) {
        // Sunset and nightfall always, and the chosen moment when it is another.
        std::vector<DayBegins> moments = {DayBegins::Sunset, DayBegins::Nightfall};
        if (EveningRuleOf(rule).depression > 0 && rule != DayBegins::Sunset &&
            rule != DayBegins::Nightfall) {
            moments.push_back(rule);
        }
        for (DayBegins moment : moments) {
            // Empty when the moment does not come on that date at that place, as with nightfall in
            // a far northern summer. The reason then stands where the time would.
            const std::optional<LocalTime> at = EveningMoment(clock.now.date, place.place, moment);
            text +=
                (EveningRuleOf(moment).minutesAfter > 0 ? TrQ(" Today, %1: %2.")
                                                        : TrQ(" Today's %1: %2."))
                    .arg(Text(DayRuleMomentText(moment)),
                         at ? Text(ClockText(*at))
                            : TrQ("none, %1")
                                  .arg(Text(NoEveningText(clock.now.date, place.place, moment))));
        }
    }
    place_->setText(text);

    QString note = fault;
    // A fault in the fields goes first. The fallback is explained only without one, and only when
    // the clock's time is known.
    if (note.isEmpty() && clock.timeKnown) {
        note = Text(FallbackText(DecideDay(clock.now, rule, place).fallback, rule));
    }
    for (const char* name : {"DayBegins", "Latitude", "Longitude"}) {
        if (WasNotTaken(name)) {
            note += TrQ(" The stored %1 cannot be read; it is kept until you choose.")
                        .arg(QLatin1String(name));
        }
    }
    // The sentences added above begin with a space, which trimming removes when nothing stands
    // before them. An empty note is hidden.
    note_->setText(note.trimmed());
    note_->setVisible(!note_->text().isEmpty());
}

bool DayRuleGroup::Accept() {
    int32_t lat = kNoCoordinate, lon = kNoCoordinate;
    QString fault;
    if (!ReadPlace(&lat, &lon, &fault)) {
        Update();
        // The field at fault takes the focus; the longitude, when the two do not pair.
        const std::u16string latText = latitude_->text().trimmed().toStdU16String();
        int32_t probe = kNoCoordinate;
        // ReadPlace gives only the words of the fault, so the latitude is parsed once more to find
        // the field. An entry of 95 is out of range and puts the focus there; a sound or empty
        // latitude sends it to the longitude.
        const bool latitudeBad =
            !latText.empty() && !ParseCoordinate(latText, kMaxLatitude, &probe);
        (latitudeBad ? latitude_ : longitude_)->setFocus();
        return false;
    }
    Settings& s = gReader.settings;
    s.dayBegins = static_cast<DayBegins>(rule_->currentData().toInt());
    // A field left as the load gave it keeps an unreadable stored value stored.
    if (latitude_->text().trimmed() != Stored(s.latitude)) s.latitude = lat;
    if (longitude_->text().trimmed() != Stored(s.longitude)) s.longitude = lon;
    return true;
}

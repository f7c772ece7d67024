import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The day of an entry and, with "Now" off, its time of day. "Now" on means the
// caller takes the time of day from the clock when it saves.
Rectangle {
    id: picker
    property date initial: new Date()
    property bool initialHasTime: false
    signal confirmed(date when, bool hasTime)

    property date day: new Date(initial.getFullYear(), initial.getMonth(), initial.getDate())
    property bool now: !initialHasTime
    property int hour: (initialHasTime ? initial : new Date()).getHours()
    property int minute: (initialHasTime ? initial : new Date()).getMinutes()
    property int shownYear: day.getFullYear()
    property int shownMonth: day.getMonth()

    color: VomaColors.card
    radius: 20
    implicitHeight: column.implicitHeight + 16

    function shiftMonth(by) {
        const at = new Date(shownYear, shownMonth + by, 1)
        if (at.getFullYear() < 2000 || at.getFullYear() > 2099) return
        shownYear = at.getFullYear()
        shownMonth = at.getMonth()
    }
    function confirm() {
        const h = now ? 0 : hour
        const m = now ? 0 : minute
        confirmed(new Date(day.getFullYear(), day.getMonth(), day.getDate(), h, m, 0), !now)
    }

    ColumnLayout {
        id: column
        x: 16
        y: 8
        width: parent.width - 32
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: Qt.locale(AppLocalizations.localeName).standaloneMonthName(picker.shownMonth) + " " + picker.shownYear
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Repeater {
                model: [{ glyph: 0xEA60, by: -1 }, { glyph: 0xEA61, by: 1 }]
                Text {
                    textFormat: Text.PlainText
                    required property var modelData
                    text: String.fromCodePoint(modelData.glyph)
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 20
                    color: VomaColors.inkMuted
                    MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: picker.shiftMonth(parent.modelData.by) }
                }
            }
        }
        DayOfWeekRow {
            Layout.fillWidth: true
            locale: Qt.locale(AppLocalizations.localeName)
            delegate: Text {
                required property string shortName
                textFormat: Text.PlainText
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                font.family: VomaFonts.family
                font.pixelSize: 12
                color: VomaColors.inkMuted
            }
        }
        MonthGrid {
            id: grid
            objectName: "whenGrid"
            Layout.fillWidth: true
            Layout.preferredHeight: 6 * 36
            month: picker.shownMonth
            year: picker.shownYear
            locale: Qt.locale(AppLocalizations.localeName)
            // The grid hands a day over as the start of its day in UTC, which west of
            // UTC is the evening before in local time: read the day in UTC.
            onClicked: date => picker.day = new Date(date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate())
            delegate: Item {
                id: dayCell
                required property var model
                objectName: model.month === grid.month ? "whenDay_" + model.day : ""
                readonly property bool chosen: model.year === picker.day.getFullYear() && model.month === picker.day.getMonth()
                                               && model.day === picker.day.getDate()
                implicitHeight: 34
                implicitWidth: 34
                Rectangle {
                    anchors.centerIn: parent
                    width: 34
                    height: 34
                    radius: 17
                    color: dayCell.chosen ? "#C8924A" : "transparent"
                    border.width: dayCell.model.today && !dayCell.chosen ? 1 : 0
                    border.color: "#C8924A"
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: dayCell.model.day
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    // Days of the months around stay readable: they can be picked too.
                    color: dayCell.chosen ? VomaColors.onGold : dayCell.model.month === grid.month ? VomaColors.ink
                                                                                                : VomaColors.inkMuted
                }
            }
        }
        // The switch row in the accent colour; the column already keeps 16 px from the sides.
        VomaSwitchListTile {
            objectName: "whenNow"
            Layout.fillWidth: true
            contentPadding: 0
            title: AppLocalizations.pick("Now", "Сейчас", "此刻")
            value: picker.now
            activeColor: VomaColors.gold
            onChanged: value => picker.now = value
        }
        Row {
            visible: !picker.now
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 168
            spacing: 16
            Tumbler {
                id: hours
                objectName: "whenHours"
                height: 168
                model: 24
                currentIndex: picker.hour
                onCurrentIndexChanged: picker.hour = currentIndex
                delegate: wheelText
            }
            Tumbler {
                id: minutes
                objectName: "whenMinutes"
                height: 168
                model: 60
                currentIndex: picker.minute
                onCurrentIndexChanged: picker.minute = currentIndex
                delegate: wheelText
            }
        }
        TreasureButton {
            objectName: "whenConfirm"
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 8
            text: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
            onClicked: picker.confirm()
        }
    }
    Component {
        id: wheelText
        Text {
            textFormat: Text.PlainText
            required property int index
            required property var modelData
            text: String(modelData).padStart(2, "0")
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: VomaFonts.family
            font.pixelSize: 20
            color: VomaColors.ink
            opacity: 1.0 - Math.abs(Tumbler.displacement) / (Tumbler.tumbler.visibleItemCount / 2)
        }
    }
}

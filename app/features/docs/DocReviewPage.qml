import QtQuick
import QtQuick.Controls
import Voma

// Goes through documents one after another, each page a document page. An action
// that completes a document slides it up and out and brings in the next one; with
// none left the pager closes. After every change of page the actions rest for a
// second, and no input reaches the pages while one leaves or arrives.
Rectangle {
    id: pager
    objectName: "docReviewPage"
    property bool canGoBack: true
    property string docId: ""
    property var ids: []
    // "idle", "leaving", "fromRight", "fromLeft"
    property string motion: "idle"
    property int cooldown: 0
    property bool busy: false
    property bool closing: false
    property int generation: 0
    property string edge: ""
    // The list is being replaced: the view's own index changes are not the user's.
    property bool installing: false
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    DocReviewPager {
        id: review
        objectName: "docReviewPager"
    }
    Component.onCompleted: {
        installing = true
        review.start(docId, ids)
        installing = false
        pager.startCooldown()
        Qt.callLater(() => pager.install(review.index))
    }
    function startCooldown() {
        cooldown = 1
        cooldownTimer.restart()
    }
    function close() {
        closing = true
        cooldownTimer.stop()
        PageNav.closePage(pager)
    }
    function install(index) {
        installing = true
        generation += 1
        edge = ""
        list.currentIndex = index
        list.positionViewAtIndex(index, ListView.Beginning)
        installing = false
    }
    // Documents that left the book leave the pager.
    Connections {
        target: VomaScope
        function onChanged() { if (!pager.closing && !pager.busy) Qt.callLater(pager.refresh) }
    }
    function refresh() {
        if (closing || busy || motion !== "idle") return
        installing = true
        const outcome = review.refresh()
        installing = false
        if (outcome === "close") close()
        else if (outcome === "moved") { install(review.index); startCooldown() }
    }
    function complete(id) {
        if (closing || motion !== "idle") return
        const move = review.complete(id)
        if (move.known !== true) {
            if (move.close === true) close()
            return
        }
        cooldownTimer.stop()
        busy = true
        cooldown = 1
        edge = ""
        motion = "leaving"
        leave.move = move
        leave.start()
    }
    SequentialAnimation {
        id: leave
        property var move: ({})
        NumberAnimation { target: slide; property: "y"; from: 0; to: -list.height; duration: 400; easing.type: Easing.InOutCubic }
        ScriptAction {
            script: {
                if (leave.move.close === true) {
                    pager.busy = false
                    pager.close()
                    return
                }
                pager.installing = true
                review.installCompletion()
                pager.installing = false
                pager.motion = leave.move.fromRight ? "fromRight" : "fromLeft"
                slide.y = 0
                slide.x = leave.move.fromRight ? list.width : -list.width
                pager.install(review.index)
                arrive.start()
            }
        }
    }
    SequentialAnimation {
        id: arrive
        NumberAnimation { target: slide; property: "x"; to: 0; duration: 260; easing.type: Easing.InOutCubic }
        ScriptAction {
            script: {
                pager.motion = "idle"
                pager.busy = false
                pager.startCooldown()
            }
        }
    }
    Timer {
        id: cooldownTimer
        interval: 1000
        onTriggered: pager.cooldown = 0
    }
    Timer {
        id: edgeTimer
        interval: 1200
        onTriggered: pager.edge = ""
    }

    ListView {
        id: list
        objectName: "docReviewList"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        boundsBehavior: Flickable.DragOverBounds
        boundsMovement: Flickable.StopAtBounds
        interactive: !pager.busy && pager.motion === "idle" && !review.single
        enabled: pager.motion === "idle"
        clip: true
        model: review.ids
        transform: Translate { id: slide }
        onCurrentIndexChanged: {
            if (pager.installing || pager.motion !== "idle" || currentIndex < 0 || currentIndex === review.index) return
            review.index = currentIndex
            pager.generation += 1
            pager.edge = ""
            pager.startCooldown()
            pager.refresh()
        }
        onHorizontalOvershootChanged: {
            if (pager.busy || horizontalOvershoot === 0) return
            pager.edge = horizontalOvershoot < 0 ? "start" : "end"
            edgeTimer.restart()
        }
        delegate: Item {
            id: slot
            required property int index
            required property string modelData
            width: list.width
            height: list.height
            DocDetailPage {
                objectName: "docDetail_" + slot.modelData + ":" + pager.generation
                anchors.fill: parent
                docId: slot.modelData
                paged: !review.single
                cooldown: review.single ? 0 : slot.index === review.index && pager.motion === "idle" ? pager.cooldown : 1
                closeTarget: pager
                onCompleted: pager.complete(slot.modelData)
                onBusyReported: flag => {
                    if (flag) pager.busy = true
                    else if (pager.motion === "idle") pager.busy = false
                }
            }
            Rectangle {
                visible: slot.index < list.count - 1
                anchors.right: parent.right
                y: 72
                width: 1
                height: parent.height - 72 - 24
                color: Qt.rgba(VomaColors.hairline.r, VomaColors.hairline.g, VomaColors.hairline.b, 0.5)
            }
        }
    }

    Rectangle {
        objectName: "docReviewEdgeNote"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: edgeText.implicitWidth + 24
        height: edgeText.implicitHeight + 12
        radius: height / 2
        color: VomaColors.card
        border.color: VomaColors.hairline
        opacity: pager.edge !== "" ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
        Text {
            id: edgeText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: pager.edge === "end" ? AppLocalizations.pick("Last document", "Последняя заявка", "已是最后一张")
                                       : AppLocalizations.pick("First document", "Первая заявка", "已是第一张")
            font.family: VomaFonts.family
            font.pixelSize: 13
            color: VomaColors.inkMuted
        }
    }
}

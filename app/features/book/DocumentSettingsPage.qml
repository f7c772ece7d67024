import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Which kinds of entry and document the book offers and the approval steps of
// each. With `entryApproval` it is the page of the approval steps of entries made
// by members whose role needs approval. Only a member who manages the book opens
// the step editor; nothing is kept here, every switch goes to the state.
Rectangle {
    id: page
    objectName: entryApproval ? "entryApprovalPage" : "documentSettingsPage"
    property bool canGoBack: true
    // The book the page is for; empty takes the open one.
    property string bookId: ""
    property bool entryApproval: false
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    DocumentSettingsModel {
        id: settings
        objectName: "documentSettingsModel"
        localeName: AppLocalizations.localeName
        bookId: page.bookId
        onRefused: notice => VomaNotice.show(notice, "failure")
    }
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    // One editor at a time: a tap that reaches a row through the editor's own
    // questions must not open a second one.
    property var openEditor: null
    function editRoute(kind) {
        if (!settings.manages || openEditor) return
        const editor = stepEditor.createObject(dialogHost(), { kind: kind })
        if (!editor) { console.warn(stepEditor.errorString()); return }
        // The editor lives on the page host and can close after this page has gone.
        editor.closed.connect(() => { if (page) page.openEditor = null })
        openEditor = editor
        editor.open()
    }
    function openEntryApproval() {
        PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/book/DocumentSettingsPage.qml"),
                              { entryApproval: true, bookId: settings.bookId, canGoBack: true })
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: page.entryApproval ? AppLocalizations.pick("Entry approval", "Согласование записей", "记账审批")
                                  : AppLocalizations.pick("Ledger", "Учёт", "记账")
    }
    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            spacing: 12
            Text {
                width: parent.width
                leftPadding: 4
                text: page.entryApproval
                      ? AppLocalizations.pick("Applies to members whose roles require approval. Entries post after all approval steps finish in order.",
                                              "Для участников, чьи роли требуют согласования. Запись проводится после последовательного завершения всех этапов.",
                                              "仅对角色中选择「需审批」的成员生效。审批环节按顺序完成后入账。")
                      : AppLocalizations.pick("These switches enable entry types for this ledger. Set whether members need approval in their role permissions.",
                                              "Эти переключатели включают виды записей в книге. Необходимость согласования задаётся в правах роли.",
                                              "这些开关控制本账本的记账入口。成员是否需要审批，在角色的记账权限中设置。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
            }
            // Entry types: switches on the main page, routes on the approval page.
            Card {
                visible: !page.entryApproval
                Repeater {
                    model: ["expense", "income", "transfer"]
                    Column {
                        id: entryKind
                        required property string modelData
                        required property int index
                        width: parent.width
                        Rectangle {
                            visible: entryKind.index > 0
                            width: parent.width
                            height: 1
                            color: VomaColors.hairline
                        }
                        VomaSwitchListTile {
                            objectName: "feature_" + entryKind.modelData
                            width: parent.width
                            title: settings.kindTitle(entryKind.modelData)
                            value: settings.features[entryKind.modelData] === true
                            onChanged: on => settings.setFeature(entryKind.modelData, on)
                        }
                    }
                }
            }
            Card {
                visible: !page.entryApproval
                Item {
                    objectName: "openEntryApproval"
                    width: parent.width
                    height: 56
                    Text {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: AppLocalizations.pick("Entry approval", "Согласование записей", "记账审批")
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.ink
                    }
                    VomaListChevron {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    TapHandler { onTapped: page.openEntryApproval() }
                }
            }
            Repeater {
                model: page.entryApproval ? ["expense", "income", "transfer"]
                                          : ["advance", "payment", "payment_corp", "collect", "reimburse"]
                Card {
                    id: kindCard
                    required property string modelData
                    RouteRow {
                        kind: kindCard.modelData
                        switchable: !page.entryApproval
                    }
                }
            }
        }
    }

    component Card: Rectangle {
        default property alias rows: column.data
        width: content.width
        height: column.height
        radius: VomaTheme.radius
        color: page.cardColor
        Column {
            id: column
            width: parent.width
        }
    }
    // One route: its name, its steps with their people, an edit button and, on the
    // main page, the switch of its kind.
    component RouteRow: Item {
        id: route
        property string kind
        property bool switchable
        readonly property bool corporate: kind === "payment_corp"
        objectName: "route_" + kind
        width: parent ? parent.width : 0
        height: Math.max(64, body.height + 24)
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 8
            Column {
                id: body
                Layout.fillWidth: true
                spacing: 4
                Text {
                    width: parent.width
                    text: settings.kindTitle(route.kind)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.ink
                }
                Repeater {
                    model: settings.routes[route.kind] || []
                    Row {
                        required property var modelData
                        width: body.width
                        spacing: 6
                        StepBadge {
                            anchors.verticalCenter: parent.verticalCenter
                            number: parent.modelData.number
                            size: 18
                        }
                        Text {
                            objectName: "routeStep"
                            width: parent.width - 24
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.modelData.label + " · " + parent.modelData.people
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: VomaFonts.family
                            font.pixelSize: 13
                            color: VomaColors.inkMuted
                        }
                    }
                }
                Text {
                    visible: (settings.routes[route.kind] || []).length === 0
                    text: AppLocalizations.pick("No steps. It posts as soon as it is submitted.",
                                                "Нет этапов. После отправки сразу проводится.", "没有环节，提交后直接入账")
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
            }
            VomaListIconButton {
                objectName: "editRoute_" + route.kind
                icon: 0xEB04
                tooltip: {
                    const name = settings.kindTitle(route.kind)
                    return AppLocalizations.pick("Edit " + name + " flow", "Настроить: " + name, "设置" + name + "流程")
                }
                onPressed: page.editRoute(route.kind)
            }
            VomaRowControl {
                visible: route.switchable
                inset: 4
                endOnly: true
                VomaSwitch {
                    objectName: "switch_" + route.kind
                    enabled: !route.corporate || settings.manages
                    value: route.corporate ? settings.corpOn : settings.features[route.kind] === true
                    onChanged: on => route.corporate ? settings.setCorpOn(on) : settings.setFeature(route.kind, on)
                }
            }
        }
        TapHandler {
            enabled: !route.switchable
            onTapped: page.editRoute(route.kind)
        }
    }
    Component {
        id: stepEditor
        StepEditorDialog {}
    }
}

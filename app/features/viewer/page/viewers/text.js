// A converted document: its HTML is already in the page.
document.addEventListener('DOMContentLoaded', function () {
  var paragraphs = document.querySelectorAll('#doc p');
  window.viewerBridge.rendered(paragraphs, [], false);
});

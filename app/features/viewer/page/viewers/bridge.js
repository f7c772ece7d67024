// The page's end of the bridge: messages to the program go through the web
// channel object "vomaViewer" as JSON texts; messages from the program arrive
// as one JSON text through window.__vomaViewerReceive.
(function () {
  'use strict';
  var handlers = {};
  var waiting = [];
  var post = null;
  var rendered = false;
  var units = [];

  function send(type, payload) {
    var text = JSON.stringify({ type: type, payload: payload || {} });
    if (post) post(text); else waiting.push(text);
  }

  function fail(code, detail) {
    if (rendered) return;
    rendered = true;
    send('error', { code: code, detail: String(detail) });
  }

  // Answers true once the message is taken, so the program can tell a page
  // that heard it from one that was being loaded again.
  window.__vomaViewerReceive = function (text) {
    var message;
    try { message = JSON.parse(text); } catch (e) { return true; }
    var handler = handlers[message && message.type];
    if (handler) {
      try { handler(message.payload || {}); } catch (e) { fail('script_error', e && e.message || e); }
    }
    return true;
  };

  // Requests about the document (go to, search) wait until it is on screen.
  var shown = false;
  var afterShown = [];
  function whenShown(action) { if (shown) action(); else afterShown.push(action); }

  // The document's bytes, pushed in base64 chunks after "needBytes".
  // Chunks and ends without their beginning belong to an earlier load of the page.
  var chunks = [];
  var total = 0;
  var receiving = false;
  var onBytes = null;
  handlers.bytesBegin = function (p) { chunks = []; total = p.total || 0; receiving = true; };
  handlers.bytesChunk = function (p) { if (receiving) chunks.push(p.data || ''); };
  handlers.bytesEnd = function () {
    if (!receiving) return;
    receiving = false;
    var bytes = new Uint8Array(total);
    var at = 0;
    chunks.forEach(function (chunk) {
      var binary = atob(chunk);
      for (var i = 0; i < binary.length; i++) bytes[at++] = binary.charCodeAt(i);
    });
    chunks = [];
    if (onBytes) {
      var callback = onBytes;
      onBytes = null;
      Promise.resolve().then(function () { return callback(bytes); }).catch(function (e) { fail('render_failed', e && e.message || e); });
    }
  };

  function unitInView() {
    var middle = window.innerHeight / 3;
    for (var i = units.length - 1; i >= 0; i--) {
      if (units[i].getBoundingClientRect().top <= middle) return i;
    }
    return 0;
  }

  handlers['goto'] = function (p) { whenShown(function () { goTo(p); }); };
  function goTo(p) {
    var index = Math.max(0, Math.min(units.length - 1, p.index | 0));
    if (units[index]) units[index].scrollIntoView({ block: 'start' });
    send('located', { index: units.length ? index : 0 });
  }

  // What search reads: the page's text, or the document's own where the page
  // draws only part of it at a time.
  var searchText = null;
  var searchTextLower = null;
  function textToSearch() {
    if (!searchText) return (document.getElementById('doc') || document.body).innerText.toLowerCase();
    if (searchTextLower === null) searchTextLower = searchText().toLowerCase();
    return searchTextLower;
  }

  function countHits(query) {
    var text = textToSearch();
    var needle = query.toLowerCase();
    if (!needle) return 0;
    var hits = 0;
    for (var at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.length)) hits++;
    return hits;
  }

  handlers.search = function (p) {
    var query = String(p.query || '');
    whenShown(function () { send('searchResult', { hits: countHits(query) }); });
  };

  var lastLocated = 0;
  window.addEventListener('scroll', function () {
    if (!rendered || !units.length) return;
    var index = unitInView();
    if (index !== lastLocated) {
      lastLocated = index;
      send('located', { index: index });
    }
  }, { passive: true });

  window.addEventListener('error', function (e) { fail('script_error', e.message); });
  window.addEventListener('unhandledrejection', function (e) { fail('script_error', e.reason && e.reason.message || e.reason); });

  window.viewerBridge = {
    send: send,
    fail: fail,
    // Asks the program for the document; the callback gets a Uint8Array.
    requestBytes: function (callback) { onBytes = callback; send('needBytes'); },
    // The document is on screen: its units (pages, sheets, slides) and outline.
    rendered: function (unitElements, outline, truncated) {
      if (rendered) return;
      rendered = true;
      units = Array.prototype.slice.call(unitElements || []);
      var payload = { units: units.length, outline: outline || [] };
      if (truncated !== undefined) payload.truncated = !!truncated;
      send('rendered', payload);
      shown = true;
      afterShown.splice(0).forEach(function (action) { action(); });
    },
    // The document's whole text for search, asked for at the first search.
    searchIn: function (provider) { searchText = provider; searchTextLower = null; },
    text: function (element) { return (element.textContent || '').replace(/\s+/g, ' ').trim(); }
  };

  function connect() {
    if (typeof QWebChannel === 'undefined' || !window.qt || !window.qt.webChannelTransport) {
      setTimeout(connect, 10);
      return;
    }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      var host = channel.objects.vomaViewer;
      post = function (text) { host.post(text); };
      waiting.splice(0).forEach(post);
    });
  }
  connect();
})();

// Spreadsheets and CSV as HTML tables: CSV parsed here, xlsx workbooks read
// from their XML parts through the zip reader; legacy workbooks arrive as
// tables already in the page. Every row is kept, but a long sheet's rows are
// drawn a block at a time as the page scrolls towards them, and search reads
// the rows themselves, drawn or not.
(function () {
  'use strict';
  // A worksheet holds no more rows than this.
  var MAX_ROWS = 1048576;
  var MAX_COLUMNS = 200;
  var ROWS_PER_BLOCK = 500;

  function parseCsv(text) {
    var rows = [];
    var row = [];
    var field = '';
    var quoted = false;
    var separator = (text.split('\n', 1)[0].split(';').length > text.split('\n', 1)[0].split(',').length) ? ';' : ',';
    for (var i = 0; i < text.length; i++) {
      var c = text[i];
      if (quoted) {
        if (c === '"' && text[i + 1] === '"') { field += '"'; i++; }
        else if (c === '"') quoted = false;
        else field += c;
      } else if (c === '"') quoted = true;
      else if (c === separator) { row.push(field); field = ''; }
      else if (c === '\n' || c === '\r') {
        if (c === '\r' && text[i + 1] === '\n') i++;
        row.push(field); rows.push(row); row = []; field = '';
      } else field += c;
    }
    if (field !== '' || row.length) { row.push(field); rows.push(row); }
    return rows;
  }

  function columnIndex(reference) {
    var letters = /^[A-Z]+/.exec(reference || '');
    if (!letters) return -1;
    var index = 0;
    for (var i = 0; i < letters[0].length; i++) index = index * 26 + (letters[0].charCodeAt(i) - 64);
    return index - 1;
  }

  function xml(text) { return new DOMParser().parseFromString(text, 'application/xml'); }
  function byTag(node, name) { return node.getElementsByTagNameNS('*', name); }

  function sharedStrings(doc) {
    if (!doc) return [];
    return Array.prototype.map.call(byTag(doc, 'si'), function (si) {
      return Array.prototype.map.call(byTag(si, 't'), function (t) { return t.textContent; }).join('');
    });
  }

  // The sheet's rows, and whether cells beyond the last column drawn were left out.
  function sheetRows(doc, strings) {
    var rows = [];
    var clipped = false;
    var rowNodes = byTag(doc, 'row');
    for (var r = 0; r < rowNodes.length && rows.length < MAX_ROWS; r++) {
      var row = [];
      var cells = byTag(rowNodes[r], 'c');
      for (var c = 0; c < cells.length; c++) {
        var cell = cells[c];
        var at = columnIndex(cell.getAttribute('r'));
        if (at < 0) at = row.length;
        if (at >= MAX_COLUMNS) { clipped = true; continue; }
        var type = cell.getAttribute('t');
        var value = byTag(cell, 'v')[0];
        var text = value ? value.textContent : '';
        if (type === 's') text = strings[parseInt(text, 10)] || '';
        else if (type === 'inlineStr') text = Array.prototype.map.call(byTag(cell, 't'), function (t) { return t.textContent; }).join('');
        else if (type === 'b') text = text === '1' ? 'TRUE' : 'FALSE';
        while (row.length < at) row.push('');
        row[at] = text;
      }
      rows.push(row);
    }
    return { rows: rows, clipped: clipped || rows.length < rowNodes.length };
  }

  function resolveTarget(target) {
    if (target.charAt(0) === '/') return target.slice(1);
    return 'xl/' + target.replace(/^\.\//, '');
  }

  function readWorkbook(bytes) {
    return window.JSZip.loadAsync(bytes).then(function (zip) {
      function part(name) { var f = zip.file(name); return f ? f.async('string').then(xml) : Promise.resolve(null); }
      return Promise.all([part('xl/workbook.xml'), part('xl/_rels/workbook.xml.rels'), part('xl/sharedStrings.xml')])
        .then(function (parts) {
          if (!parts[0]) throw new Error('not a workbook');
          var targets = {};
          if (parts[1]) Array.prototype.forEach.call(byTag(parts[1], 'Relationship'), function (rel) {
            targets[rel.getAttribute('Id')] = rel.getAttribute('Target');
          });
          var strings = sharedStrings(parts[2]);
          var sheets = Array.prototype.map.call(byTag(parts[0], 'sheet'), function (sheet) {
            var id = sheet.getAttributeNS('http://schemas.openxmlformats.org/officeDocument/2006/relationships', 'id');
            return { name: sheet.getAttribute('name'), path: targets[id] ? resolveTarget(targets[id]) : null };
          });
          return Promise.all(sheets.map(function (sheet) {
            return (sheet.path ? part(sheet.path) : Promise.resolve(null)).then(function (doc) {
              var read = doc ? sheetRows(doc, strings) : { rows: [], clipped: false };
              return { name: sheet.name, rows: read.rows, clipped: read.clipped };
            });
          }));
        });
    });
  }

  function widthOf(rows) { return rows.reduce(function (most, row) { return Math.max(most, row.length); }, 0); }

  function appendRows(element, rows, from, to, width) {
    for (var r = from; r < to; r++) {
      var tr = element.insertRow();
      var head = document.createElement('th');
      head.textContent = String(r + 1);
      tr.appendChild(head);
      var row = rows[r];
      for (var c = 0; c < width; c++) tr.insertCell().textContent = row[c] === undefined ? '' : row[c];
    }
  }

  // The sheet's first block now; each further block once the marker under the
  // table comes near the window.
  function table(section, rows) {
    var element = document.createElement('table');
    var width = Math.min(widthOf(rows), MAX_COLUMNS);
    var drawn = Math.min(rows.length, ROWS_PER_BLOCK);
    appendRows(element, rows, 0, drawn, width);
    section.appendChild(element);
    if (drawn === rows.length) return;
    var marker = document.createElement('div');
    marker.className = 'more-rows';
    section.appendChild(marker);
    var observer = new IntersectionObserver(function (entries) {
      if (!entries.some(function (entry) { return entry.isIntersecting; })) return;
      var next = Math.min(rows.length, drawn + ROWS_PER_BLOCK);
      appendRows(element, rows, drawn, next, width);
      drawn = next;
      if (drawn === rows.length) {
        observer.disconnect();
        marker.remove();
      } else {
        // Still in view after the block: ask again for the next one.
        observer.unobserve(marker);
        observer.observe(marker);
      }
    }, { rootMargin: '0px 0px 1500px 0px' });
    observer.observe(marker);
  }

  // The text search reads: what the drawn tables would show, for every row.
  function sheetsText(sheets) {
    return sheets.map(function (sheet) {
      return sheet.name + '\n' + sheet.rows.map(function (row, r) { return (r + 1) + '\t' + row.slice(0, MAX_COLUMNS).join('\t'); }).join('\n');
    }).join('\n');
  }

  function show(sheets) {
    var container = document.getElementById('doc');
    var truncated = false;
    sheets.forEach(function (sheet) {
      if (sheet.clipped || widthOf(sheet.rows) > MAX_COLUMNS) truncated = true;
      var section = document.createElement('section');
      section.className = 'sheet';
      var title = document.createElement('h2');
      title.textContent = sheet.name;
      section.appendChild(title);
      table(section, sheet.rows);
      container.appendChild(section);
    });
    var text = null;
    window.viewerBridge.searchIn(function () {
      if (text === null) text = sheetsText(sheets);
      return text;
    });
    report(container, truncated);
  }

  function report(container, truncated) {
    var sections = container.querySelectorAll('section.sheet');
    var names = Array.prototype.map.call(sections, function (s) { return window.viewerBridge.text(s.querySelector('h2')); });
    window.viewerBridge.rendered(sections, names, truncated);
  }

  document.addEventListener('DOMContentLoaded', function () {
    var container = document.getElementById('doc');
    if (container.querySelector('section.sheet')) {
      report(container, container.querySelector('section.truncated') !== null);
      return;
    }
    window.viewerBridge.requestBytes(function (bytes) {
      if (bytes[0] === 0x50 && bytes[1] === 0x4b) return readWorkbook(bytes).then(show);
      if (bytes[0] === 0xd0 && bytes[1] === 0xcf) {
        window.viewerBridge.fail('unreadable_workbook', 'The workbook could not be read');
        return;
      }
      var text = new TextDecoder('utf-8').decode(bytes).replace(/^\ufeff/, '');
      show([{ name: 'CSV', rows: parseCsv(text) }]);
    });
  });
})();

// Scenario pages for the navigation gate tests. Listens on three loopback ports: origin A
// (127.0.0.1), origin B (localhost, so cross-origin to A) and a port that accepts connections and
// never answers. Prints the ports as one JSON line, then one line per request it receives:
// "GET A /path?query", "POST B /path", and "HANG /path" for each request to the silent port.
'use strict';
const http = require('http');
const net = require('net');

const ports = {};
const say = (line) => process.stdout.write(line + '\n');

function origin(which) {
  return which === 'A' ? `http://127.0.0.1:${ports.a}` : which === 'B' ? `http://localhost:${ports.b}`
                                                                        : `http://127.0.0.1:${ports.hang}`;
}

const page = (body, onload = '') =>
  `<!doctype html><html><head><style>body{margin:0}iframe{border:0;display:block;width:400px;` +
  `height:300px}</style></head><body>${body}<script>addEventListener('load', function () {` +
  `${onload}});</script></body></html>`;
const click = (id) => `document.getElementById('${id}').click();`;
const sentinel = (name, tag) => `new Image().src = '/end/${name}/${tag}';`;
// A link filling the whole frame, for real clicks at a known place.
const bigLink = (href, target) =>
  `<a id=l href="${href}" target="${target}" style="display:block;width:400px;height:300px">go</a>`;

// The kind of scenario a run name stands for: "main-link~3" is the third run of "main-link". Every
// address of a run carries the run name, so nothing a browser cache learned from an earlier run
// (WebKit preloads sub-resources it has seen on earlier loads) can stand in for this run's requests.
const kindOf = (name) => name.split('~')[0];

// The top page of each scenario: /case/<name>.
function casePage(name) {
  const A = origin('A'), B = origin('B'), H = origin('H');
  const dest = (tag) => `/dest/${name}/${tag}`;
  switch (kindOf(name)) {
    case 'main-link': return page(`<a id=l href="${dest('top')}">go</a>`, click('l'));
    case 'main-location-href': return page('', `location.href = '${dest('top')}';`);
    case 'main-location-replace': return page('', `location.replace('${dest('top')}');`);
    case 'main-location-assign': return page('', `location.assign('${dest('top')}');`);
    case 'main-form-get':
      return page(`<form id=f action="${dest('top')}" method=get><input name=q value=1></form>`,
                  `document.getElementById('f').submit();`);
    case 'main-form-post':
      return page(`<form id=f action="${dest('top')}" method=post><input name=q value=1></form>`,
                  `document.getElementById('f').submit();`);
    case 'main-meta-refresh':
      return `<!doctype html><meta http-equiv=refresh content="0;url=${dest('top')}"><p>wait</p>`;
    case 'main-redirect': return page('', `location.href = '/redirect/${name}/top';`);
    case 'main-history-back':
      // Moving on from within the load event would replace the entry instead of adding one.
      return page('', `if (sessionStorage.went) { ${sentinel(name, 'back')} } else {` +
                      ` sessionStorage.went = 1; setTimeout(function () {` +
                      ` location.href = '/frame/${name}/back'; }, 0); }`);
    case 'main-unreachable': return page('', `location.href = '${H}/${name}';`);
    case 'main-about-blank': return page('', `location.href = 'about:blank';`);
    case 'main-refused-link': return page(`<a id=l href="${dest('top')}">go</a>`, click('l'));
    case 'main-refused-redirect': return page('', `location.href = '/redirect/${name}/top';`);
    case 'main-refused-post':
      return page(`<form id=f action="${dest('top')}" method=post><input name=q value=1></form>`,
                  `document.getElementById('f').submit();`);
    case 'frame-link-same-origin': return page(`<iframe src="/frame/${name}/link"></iframe>`);
    case 'frame-link-cross-origin': return page(`<iframe src="${B}/frame/${name}/link"></iframe>`);
    case 'frame-src-change':
      return page(`<iframe id=f src="/frame/${name}/plain"></iframe>`,
                  `document.getElementById('f').src = '${dest('sub')}';`);
    case 'frame-window-location':
      return page(`<iframe src="/frame/${name}/plain"></iframe>`,
                  `frames[0].location = '${dest('sub')}';`);
    case 'frame-named-target':
      return page(`<iframe name=inner src="/frame/${name}/plain"></iframe>` +
                  `<a id=l target=inner href="${dest('sub')}">go</a>`, click('l'));
    case 'frame-form-post-target':
      return page(`<iframe name=inner src="/frame/${name}/plain"></iframe>` +
                  `<form id=f target=inner action="${dest('sub')}" method=post>` +
                  `<input name=q value=1></form>`, `document.getElementById('f').submit();`);
    case 'frame-target-top': return page(`<iframe src="/frame/${name}/top"></iframe>`);
    case 'frame-target-parent': return page(`<iframe src="/frame/${name}/parent-top"></iframe>`);
    case 'nested-frame-target-parent':
      return page(`<iframe src="/frame/${name}/nest-parent-sub"></iframe>`);
    case 'frame-meta-refresh': return page(`<iframe src="/frame/${name}/refresh"></iframe>`);
    case 'frame-redirect': return page(`<iframe src="/redirect/${name}/sub"></iframe>`);
    case 'frame-redirect-cross-origin':
      return page(`<iframe src="${B}/redirect/${name}/sub"></iframe>`);
    case 'frame-history-back': return page(`<iframe src="/frame/${name}/back-start"></iframe>`);
    case 'frame-srcdoc':
      return page(`<iframe srcdoc="<a id=l href='${A}${dest('sub')}'>go</a><script>` +
                  `addEventListener('load', function () { document.getElementById('l').click(); });` +
                  `</script>"></iframe>`);
    case 'frame-about-blank':
      return page(`<iframe src="about:blank"></iframe><iframe></iframe>` +
                  `<iframe id=r src="/frame/${name}/plain"></iframe>`,
                  `var r = document.getElementById('r'); r.onload = function () { ` +
                  `${sentinel(name, 'sub')} }; r.contentWindow.location = 'about:blank';`);
    case 'frame-data-url':
      return page(`<iframe src="data:text/html,<a id=l href='${A}${dest('sub')}'>go</a><script>` +
                  `addEventListener('load', function () { document.getElementById('l').click(); });` +
                  `</script>"></iframe>`);
    case 'nested-frame-link': return page(`<iframe src="/frame/${name}/nest-link"></iframe>`);
    case 'frame-unreachable': return page(`<iframe src="${H}/${name}"></iframe>`);
    case 'frame-same-address-as-top':
      // The frame loads the top page's own address, as do a fetch and a beacon of the top page.
      return page(`<script>if (top === self) { document.write('<iframe src="' + location.pathname +` +
                  ` '"></iframe>'); fetch(location.href); navigator.sendBeacon(location.href, 'x'); }` +
                  ` else { ${sentinel(name, 'sub')} }</script>`);
    case 'frame-target-top-cross-origin-click':
      return page(`<iframe src="${B}/frame/${name}/click-top"></iframe>`);
    case 'main-about-blank-refused': return page('', `location.href = 'about:blank';`);
    case 'main-new-window-click':
      return page(bigLink(dest('top'), '_blank'), sentinel(name, 'ready'));
    default: return null;
  }
}

// Frame pages: /frame/<name>/<variant>.
function framePage(name, variant) {
  const A = origin('A');
  const dest = (tag) => `/dest/${name}/${tag}`;
  switch (variant) {
    case 'plain': return page('<p>frame</p>');
    case 'link': return page(`<a id=l href="${dest('sub')}">go</a>`, click('l'));
    case 'top': return page(`<a id=l target=_top href="${dest('top')}">go</a>`, click('l'));
    case 'parent-top': return page(`<a id=l target=_parent href="${dest('top')}">go</a>`, click('l'));
    case 'parent-sub': return page(`<a id=l target=_parent href="${dest('sub')}">go</a>`, click('l'));
    case 'nest-parent-sub': return page(`<iframe src="/frame/${name}/parent-sub"></iframe>`);
    case 'nest-link': return page(`<iframe src="/frame/${name}/link"></iframe>`);
    case 'refresh': return `<!doctype html><meta http-equiv=refresh content="0;url=${dest('sub')}">`;
    case 'back': return page('<p>back</p>', 'history.back();');
    case 'back-start':
      return page('<p>start</p>', `if (sessionStorage.went) { ${sentinel(name, 'sub')} } else {` +
                                  ` sessionStorage.went = 1; setTimeout(function () {` +
                                  ` location.href = '/frame/${name}/back'; }, 0); }`);
    case 'click-top': return page(bigLink(`${A}${dest('top')}`, '_top'), sentinel(name, 'ready'));
    default: return null;
  }
}

function handler(which) {
  return (request, response) => {
    const path = new URL(request.url, 'http://x').pathname;
    say(`${request.method} ${which} ${request.url}`);
    const parts = path.split('/').filter((part) => part !== '');
    let body = null;
    if (parts[0] === 'redirect' && parts.length === 3) {
      response.writeHead(302, {Location: `/dest/${parts[1]}/${parts[2]}`});
      response.end();
      return;
    }
    if (parts[0] === 'end') {
      response.writeHead(204);
      response.end();
      return;
    }
    if (parts[0] === 'case' && parts.length === 2) body = casePage(parts[1]);
    if (parts[0] === 'frame' && parts.length === 3) body = framePage(parts[1], parts[2]);
    if (parts[0] === 'dest' && parts.length === 3)
      body = `<!doctype html><p>${parts[2]}</p><img src="/end/${parts[1]}/${parts[2]}">`;
    if (body === null) {
      response.writeHead(404);
      response.end('not here');
      return;
    }
    response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store'});
    response.end(body);
  };
}

function listen(server, host) {
  return new Promise((resolve) => server.listen(0, host, () => resolve(server.address().port)));
}

(async () => {
  ports.a = await listen(http.createServer(handler('A')), '127.0.0.1');
  ports.b = await listen(http.createServer(handler('B')), '127.0.0.1');
  // Accepts and never answers: a host from which no response ever arrives.
  ports.hang = await listen(net.createServer((socket) => {
    socket.once('data', (data) => say(`HANG ${String(data).split(' ')[1] || ''}`));
  }), '127.0.0.1');
  say(JSON.stringify(ports));
})();
// Ends with the test: the test closes standard input.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();

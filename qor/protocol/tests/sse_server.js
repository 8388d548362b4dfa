// An event-stream server for the tests, on Node's http module.
//   node sse_server.js <port>
// Listens on 127.0.0.1 and ::1 and prints "ready" once both listen.
//   /script?mode=chunked|length|close  the script below, piece by piece
//   /many?count=<c>&size=<n>           c events "id: i" with n bytes of data
//   /status404                         two events under status 404
//   /invalid                           a block without a known field, then an event
//   /big?size=<n>                      one event with n bytes of data
//   /hold                              one event, a second after 200 ms, then the end
//   /quiet                             one event, a second after 2 s, then the end
//   /request                           one event per line of the request's header
'use strict';
const http = require('http');

// Comments, CRLF and CR line ends, several data lines, ids and retry, and
// events and line ends split between pieces sent apart.
const script = [
  ': welcome\n\n',
  'event: update\r\ndata: 42\r\nid: 7\r\nretry: 1000\r\n\r\n',
  'data: first line\ndata: second line\n\n',
  'data: cr line\r\rdata: split',
  ' across reads\r',
  '\n\r\n',
  'id: 8\ndata: a\n\ndata: b\n\n',
  ': keep-alive\n\n',
  'data: last\n\n',
];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const type = { 'Content-Type': 'text/event-stream' };

async function handle(req, res) {
  const url = new URL(req.url, 'http://x');
  const query = (name) => Number(url.searchParams.get(name));
  if (url.pathname === '/script') {
    const mode = url.searchParams.get('mode');
    const write = (text) => (mode === 'close' ? req.socket.write(text) : res.write(text));
    if (mode === 'close') {
      req.socket.write('HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n');
    } else if (mode === 'length') {
      res.writeHead(200, { ...type, 'Content-Length': Buffer.byteLength(script.join('')) });
    } else {
      res.writeHead(200, type);
    }
    for (const piece of script) {
      write(piece);
      await sleep(30);
    }
    if (mode === 'close') req.socket.end();
    else res.end();
  } else if (url.pathname === '/many') {
    res.writeHead(200, type);
    const data = 'x'.repeat(query('size'));
    for (let i = 0; i < query('count'); i += 1) {
      if (!res.write(`id: ${i}\ndata: ${data}\n\n`)) await new Promise((resolve) => res.once('drain', resolve));
    }
    res.end();
  } else if (url.pathname === '/status404') {
    res.writeHead(404, type);
    res.end('data: x\n\ndata: y\n\n');
  } else if (url.pathname === '/invalid') {
    res.writeHead(200, type);
    res.write('foo: 1\n\n');
    await sleep(100);
    res.end('data: never\n\n');
  } else if (url.pathname === '/big') {
    res.writeHead(200, type);
    res.end(`data: ${'x'.repeat(query('size'))}\n\n`);
  } else if (url.pathname === '/hold') {
    res.writeHead(200, type);
    res.write('data: one\n\n');
    await sleep(200);
    res.end('data: two\n\n');
  } else if (url.pathname === '/quiet') {
    res.writeHead(200, type);
    res.write('data: one\n\n');
    await sleep(2000);
    res.end('data: two\n\n');
  } else if (url.pathname === '/request') {
    res.writeHead(200, type);
    let text = `data: ${req.method} ${req.url} HTTP/${req.httpVersion}\n\n`;
    for (let i = 0; i < req.rawHeaders.length; i += 2) text += `data: ${req.rawHeaders[i]}: ${req.rawHeaders[i + 1]}\n\n`;
    res.end(text);
  } else {
    res.writeHead(404);
    res.end();
  }
}

const port = Number(process.argv[2]);
let listening = 0;
for (const host of ['127.0.0.1', '::1']) {
  http.createServer(handle).listen(port, host, () => {
    listening += 1;
    if (listening === 2) console.log('ready');
  });
}

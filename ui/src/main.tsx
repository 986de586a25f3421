import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import type { ApiResponse } from "./foundation/apiResponse";
import { invokeCommand } from "./foundation/invokeCommand";
import "./styles.css";

function BridgeCheck() {
  const [status, setStatus] = useState("Подключение к серверу...");

  useEffect(() => {
    invokeCommand<ApiResponse>("api_request", {
      method: "GET",
      path: "core/health",
      body: null,
      idempotencyKey: null,
    }).then(
      (response) => setStatus(`HTTP ${response.status}`),
      (error: unknown) => setStatus(error instanceof Error ? error.message : String(error)),
    );
  }, []);

  return (
    <main>
      <h1>{document.title}</h1>
      <p id="bridge-status">{status}</p>
    </main>
  );
}

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <BridgeCheck />
    </StrictMode>,
  );
}

import { useEffect, useMemo, useRef, useState } from "react";
import { useDataLoader } from "../../foundation/data/useDataLoader";
import { rewordErrorText } from "../../foundation/server/apiError";
import {
  createOperation,
  fetchBatchBalance,
  fetchBatches,
  fetchOperations,
  fetchOrganizations,
} from "../../foundation/server/serverFacade";
import type {
  Batch,
  BatchBalance,
  Operation,
  Organization,
} from "../../foundation/server/serverTypes";
import { AlertBox } from "../../foundation/widgets/AlertBox";
import { Button } from "../../foundation/widgets/Button";
import { Card } from "../../foundation/widgets/Card";
import { BatchFormPanel } from "../form/BatchFormPanel";
import { Skeleton } from "../../foundation/widgets/Skeleton";
import { DASH, fixedOrDash, operationTypeLabel, statusLabel } from "../../foundation/vocabulary";
import { failureText } from "../batchDocuments";
import { positiveDecimal } from "../decimalText";
import {
  OPERATION_TYPE_CHOICES,
  balanceFromBatch,
  initialOrganization,
  operableBatches,
  readSelectedOrganization,
  writeSelectedOrganization,
  type OperationType,
} from "../operations";

interface OperationsData {
  batches: Batch[];
  organizations: Organization[];
}

async function loadOperationsData(): Promise<OperationsData> {
  const [batches, organizations] = await Promise.all([
    fetchBatches(),
    fetchOrganizations().catch((): Organization[] => []),
  ]);
  return { batches: operableBatches(batches), organizations };
}

const NO_BATCHES: Batch[] = [];
const NO_ORGANIZATIONS: Organization[] = [];
const NO_OPERATIONS: Operation[] = [];

function BalanceFigures({ balance }: { balance: BatchBalance }) {
  const figures: [string, number][] = [
    ["Поступило", balance.received_tons],
    ["Обработано", balance.processed_tons],
    ["Утилизировано", balance.disposed_tons],
    ["Остаток", balance.remaining_tons],
  ];
  return (
    <div className="batch-tiles batch-tiles-four" aria-label="Баланс партии">
      {figures.map(([label, value]) => (
        <div key={label} className="batch-tile surface-muted">
          <span className="batch-muted">{label}</span>
          <strong>{fixedOrDash(value, 2)} т</strong>
        </div>
      ))}
    </div>
  );
}

interface BatchFigures {
  batchId: number;
  balance: BatchBalance;
  operations?: Operation[];
}

/** Where the chief records what happens to a batch's waste and sees its balance and history. */
export function OperationsScreen({ refreshCounter }: { refreshCounter: number }) {
  const { data, loading, refreshing } = useDataLoader(loadOperationsData, [refreshCounter]);
  const batches = data?.batches ?? NO_BATCHES;
  const organizations = data?.organizations ?? NO_ORGANIZATIONS;

  const [batchId, setBatchId] = useState<number | null>(null);
  const [organizationId, setOrganizationId] = useState<number | undefined>(undefined);
  const [figures, setFigures] = useState<BatchFigures | null>(null);
  const [operations, setOperations] = useState<Operation[]>(NO_OPERATIONS);
  const [operationType, setOperationType] = useState<OperationType>("processing");
  const [quantity, setQuantity] = useState("0.1");
  const [note, setNote] = useState("");
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [posting, setPosting] = useState(false);
  const postingNow = useRef(false);
  const organizationChosen = useRef(false);
  const shownBatch = useRef<number | null>(null);

  const chooseOrganization = (id: number | undefined) => {
    setOrganizationId(id);
    writeSelectedOrganization(id);
  };

  useEffect(() => {
    if (!data) return;
    if (!organizationChosen.current && data.organizations.length > 0) {
      organizationChosen.current = true;
      const id = initialOrganization(data.organizations, readSelectedOrganization());
      setOrganizationId(id);
      writeSelectedOrganization(id);
    }
    if (data.batches.length === 0) return;
    setBatchId((current) =>
      current !== null && data.batches.some((batch) => batch.id === current)
        ? current
        : data.batches[0].id,
    );
  }, [data]);

  const batch = useMemo(() => batches.find((entry) => entry.id === batchId), [batches, batchId]);
  shownBatch.current = batch?.id ?? null;

  // A batch bound to an organization brings that organization with it.
  useEffect(() => {
    const bound = batch?.organization_id;
    if (typeof bound === "number" && bound > 0) {
      setOrganizationId(bound);
      writeSelectedOrganization(bound);
    }
  }, [batch]);

  useEffect(() => {
    if (!batch) return;
    let current = true;
    Promise.all([fetchBatchBalance(batch.id), fetchOperations(batch.id)]).then(
      ([balance, list]) => {
        if (!current) return;
        setFigures({ batchId: batch.id, balance });
        setOperations(list);
      },
      () => {
        if (current) setFigures({ batchId: batch.id, balance: balanceFromBatch(batch) });
      },
    );
    return () => {
      current = false;
    };
  }, [batch, refreshCounter]);

  async function post() {
    if (!batch || postingNow.current) return;
    if (organizationId === undefined) {
      setError("Выберите организацию");
      return;
    }
    const tons = positiveDecimal(quantity);
    if (tons === undefined) {
      setError("Укажите количество в тоннах");
      return;
    }
    setError("");
    setSuccess("");
    postingNow.current = true;
    setPosting(true);
    const postedBatch = batch.id;
    try {
      await createOperation({
        batch_id: postedBatch,
        operation_type: operationType,
        quantity_tons: tons,
        organization_id: organizationId,
        notes: note,
      });
      setSuccess("Операция записана");
      const [balance, list] = await Promise.all([
        fetchBatchBalance(postedBatch),
        fetchOperations(postedBatch),
      ]);
      if (shownBatch.current === postedBatch) {
        setFigures({ batchId: postedBatch, balance });
        setOperations(list);
      }
    } catch (failure) {
      setError(rewordErrorText(failureText(failure, "Ошибка")));
    } finally {
      postingNow.current = false;
      setPosting(false);
    }
  }

  if (loading) return <Skeleton className="skeleton-screen" aria-label="Загрузка операций" />;

  const balance = figures && figures.batchId === batch?.id ? figures.balance : undefined;

  return (
    <div className="batch-panels batch-panels-operations" data-refreshing={refreshing}>
      <BatchFormPanel
        title="Новая операция"
        error={error}
        success={success}
        onSubmit={() => void post()}
      >
        {organizations.length === 0 ? (
          <div className="batch-field">
            <span>Организация</span>
            <AlertBox kind="warning">
              Список организаций недоступен. Обратитесь к администратору сервера.
            </AlertBox>
          </div>
        ) : (
          <label className="batch-field">
            <span>Организация</span>
            <select
              className="input-ref"
              value={organizationId === undefined ? "" : String(organizationId)}
              onChange={(event) => {
                const { value } = event.target;
                if (value === "") setOrganizationId(undefined);
                else chooseOrganization(Number(value));
              }}
            >
              <option value="">— выберите —</option>
              {organizations.map((organization) => (
                <option key={organization.id} value={String(organization.id)}>
                  {organization.name}
                </option>
              ))}
            </select>
          </label>
        )}
        <label className="batch-field">
          <span>Партия</span>
          <select
            className="input-ref"
            value={batchId === null ? "" : String(batchId)}
            onChange={(event) => setBatchId(Number(event.target.value))}
          >
            {batches.map((entry) => (
              <option key={entry.id} value={String(entry.id)}>
                {entry.code} — {entry.name} ({statusLabel(entry.status)})
              </option>
            ))}
          </select>
        </label>
        {balance && <BalanceFigures balance={balance} />}
        <label className="batch-field">
          <span>Тип операции</span>
          <select
            className="input-ref"
            value={operationType}
            onChange={(event) => setOperationType(event.target.value as OperationType)}
          >
            {OPERATION_TYPE_CHOICES.map((type) => (
              <option key={type} value={type}>
                {operationTypeLabel(type)}
              </option>
            ))}
          </select>
        </label>
        <label className="batch-field">
          <span>Количество, т</span>
          <input
            className="input-ref"
            inputMode="decimal"
            value={quantity}
            onChange={(event) => setQuantity(event.target.value)}
          />
        </label>
        <label className="batch-field">
          <span>Примечание</span>
          <input
            className="input-ref"
            value={note}
            onChange={(event) => setNote(event.target.value)}
          />
        </label>
        <Button type="submit" disabled={organizations.length === 0 || posting}>
          Записать операцию
        </Button>
      </BatchFormPanel>
      <Card className="batch-panel">
        <div className="batch-panel-head">
          <h2 className="batch-panel-title">История операций</h2>
        </div>
        <div className="batch-panel-scroll">
          <table className="table-ref operations-table">
            <thead>
              <tr>
                <th scope="col">Дата</th>
                <th scope="col">Тип</th>
                <th scope="col">т</th>
              </tr>
            </thead>
            <tbody>
              {operations.map((operation) => (
                <tr key={operation.id}>
                  <td>{operation.operation_at ? operation.operation_at.slice(0, 16) : DASH}</td>
                  <td>{operationTypeLabel(operation.operation_type)}</td>
                  <td>{fixedOrDash(operation.quantity_tons, 3)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </Card>
    </div>
  );
}
